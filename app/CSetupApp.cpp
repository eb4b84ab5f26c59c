#include "app/CSetupApp.h"
#include "app/CSetupDlg.h"

CSetupApp theApp;

BOOL CSetupApp::InitInstance()
{
    // The program usually sits in a downloads folder among other files: no
    // library is ever loaded from there by name. Libraries come from the
    // system folder; the task engine is loaded by its full path.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

    Enable3dControlsStatic();
    SetDialogBkColor(RGB(241, 227, 195), RGB(0, 0, 0));

    CSetupDlg dlg(nullptr);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
