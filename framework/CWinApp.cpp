/*
 * Ties the one application object to the process: its constructor registers it in g_pApp, and
 * WinMain later finds it there through AfxGetApp. WinMain fills in the instance and name before
 * InitInstance, so both are ready for use in it. The object also owns the brush behind the dialog
 * colours.
 */
#include "framework/CWinApp.h"
#include "framework/CWnd.h"

namespace {
CWinApp* g_pApp = nullptr;

CString AppNameFromModule()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH - 1);
    CString full(path);
    // Without a backslash ReverseFind gives -1, so Mid(0) takes everything. "C:\dir\setup.exe"
    // becomes "setup.exe", then "setup".
    CString name = full.Mid(full.ReverseFind('\\') + 1);
    int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(dot) : name;
}
}  // namespace

CWinApp::CWinApp()
{
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    if (m_hDlgBrush)
        DeleteObject(m_hDlgBrush);
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CWinApp::SetDialogBkColor(COLORREF clrBk, COLORREF clrText)
{
    if (m_hDlgBrush)
        DeleteObject(m_hDlgBrush);
    m_hDlgBrush = CreateSolidBrush(clrBk);
    m_clrDlgText = clrText;
    m_bDlgColors = true;
    m_clrDlgBk = clrBk;
}

bool CWinApp::PaintDialogColors(HDC hdc, LRESULT& brush) const
{
    if (!m_bDlgColors)
        return false;
    SetTextColor(hdc, m_clrDlgText);
    SetBkColor(hdc, m_clrDlgBk);
    // The brush stays the application's; the receiver must not delete it.
    brush = reinterpret_cast<LRESULT>(m_hDlgBrush);
    return true;
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

HINSTANCE AfxGetResourceHandle()
{
    return GetModuleHandleA(nullptr);
}

int AfxMessageBox(const char* text, UINT type)
{
    CWinApp* app = AfxGetApp();
    HWND hOwner = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
    CString caption = app && !app->m_strAppName.IsEmpty() ? app->m_strAppName : AppNameFromModule();
    // MB_OK is 0, so this holds only if the caller chose neither other buttons nor an icon.
    if ((type & MB_TYPEMASK) == MB_OK && (type & MB_ICONMASK) == 0)
        type |= MB_ICONEXCLAMATION;
    return MessageBoxA(hOwner, text, caption, type);
}

// The framework's entry function: the application object exists already
// (static construction), so only its initialisation is left to run.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    app->m_hInstance = hInstance;
    app->m_strAppName = AppNameFromModule();
    return app->InitInstance() ? 0 : app->ExitInstance();
}
