#include "app/CSetupApp.h"
#include "app/CSetupDlg.h"

CSetupApp theApp;

BOOL CSetupApp::InitInstance()
{
    Enable3dControlsStatic();
    SetDialogBkColor(RGB(241, 227, 195), RGB(0, 0, 0));

    CSetupDlg dlg(nullptr);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
