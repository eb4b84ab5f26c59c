// The application object. Exactly one derived object exists, of static
// storage duration; the framework's entry function calls its InitInstance
// and ends the process when that returns FALSE.
#pragma once
#include <windows.h>
#include "framework/CString.h"

class CWnd;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() = 0;
    // Runs after InitInstance returned FALSE; its result is the exit code.
    virtual int ExitInstance() { return 0; }

    // Program-wide dialog colours: every dialog, and its static controls,
    // is painted in clrBk with text in clrText where it does not paint the
    // area itself.
    void SetDialogBkColor(COLORREF clrBk, COLORREF clrText);
    // Answers WM_CTLCOLORDLG / WM_CTLCOLORSTATIC with the colours above.
    bool PaintDialogColors(HDC hdc, LRESULT& brush) const;

    // The three-dimensional control look of old systems. Current systems
    // draw it themselves, so there is nothing to switch on.
    void Enable3dControlsStatic() {}

    CWnd* m_pMainWnd = nullptr;
    // The program file's name without extension: caption of message boxes.
    CString m_strAppName;
    HINSTANCE m_hInstance = nullptr;

private:
    HBRUSH m_hDlgBrush = nullptr;
    COLORREF m_clrDlgText = 0;
    COLORREF m_clrDlgBk = 0;
    bool m_bDlgColors = false;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetResourceHandle();
// A message box owned by the main window, captioned with the application's
// name. MB_OK alone gets the exclamation icon.
int AfxMessageBox(const char* text, UINT type = MB_OK);
