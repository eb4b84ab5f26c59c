#pragma once
#include "framework/CWinApp.h"

// Starts the user interface: sets the dialog colours, runs the main setup
// window modally and ends the process when it closes.
class CSetupApp : public CWinApp {
public:
    // Running out of memory from the start on is reported in the log.
    CSetupApp();
    BOOL InitInstance() override;
};

extern CSetupApp theApp;
