#pragma once
#include "framework/CWinApp.h"

// Starts the user interface: sets the dialog colours, runs the main setup
// window modally and ends the process when it closes.
class CSetupApp : public CWinApp {
public:
    BOOL InitInstance() override;
};

extern CSetupApp theApp;
