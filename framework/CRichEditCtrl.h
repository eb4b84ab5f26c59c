// The RICHEDIT control of RICHED32.DLL.
#pragma once
#include "framework/CWnd.h"

class CRichEditCtrl : public CWnd {
};

// Loads the rich edit control library once per process, so that dialogs can
// use the RICHEDIT window class. load finds a system library by its file
// name; where it may look is the application's choice (the setup program
// takes it from the system folder only).
BOOL AfxInitRichEdit(HMODULE (*load)(const char* name));
