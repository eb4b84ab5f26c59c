#include "app/CSetupApp.h"
#include "app/CSetupDlg.h"
#include "app/KernelExport.h"
#include "support/LibrarySearch.h"
#include "support/PathHelpers.h"

CSetupApp theApp;

BOOL CSetupApp::InitInstance()
{
    // Before the first library is bound by name (support/LibrarySearch.h).
    RestrictLibrarySearch(KernelExport);

    // Without a folder of its own (no path, or one too long to fit) every
    // file next to the program would be looked for, loaded and deleted
    // elsewhere: the program does not run.
    if (GetModuleDir().IsEmpty())
        return FALSE;

    Enable3dControlsStatic();
    SetDialogBkColor(RGB(241, 227, 195), RGB(0, 0, 0));

    CSetupDlg dlg(nullptr);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
