#pragma once
#include "framework/CWinApp.h"
#include "support/LanguageRules.h"

// Starts the user interface: sets the dialog colours, runs the main setup
// window modally and ends the process when it closes. A command line with
// /quiet runs one command without showing any window and ends with an exit
// code a deployment tool understands.
class CSetupApp : public CWinApp {
public:
    // Running out of memory from the start on is reported in the log.
    CSetupApp();
    BOOL InitInstance() override;
    // The process's exit code: 0 by hand; a quiet run's outcome.
    int ExitInstance() override { return m_nExitCode; }

private:
    // False when the program is to end at once (m_nExitCode says why).
    bool ChooseFrontLanguage(const LanguageSwitch& request, bool quiet);

    int m_nExitCode = 0;
};

extern CSetupApp theApp;
