// The RICHEDIT control of RICHED32.DLL.
#pragma once
#include "framework/CWnd.h"

class CRichEditCtrl : public CWnd {
};

// Loads the rich edit control library once per process, so that dialogs can
// use the RICHEDIT window class. Loaded from the system folder only.
BOOL AfxInitRichEdit();
