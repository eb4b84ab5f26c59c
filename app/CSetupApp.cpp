#include "app/CSetupApp.h"
#include "app/CSetupDlg.h"
#include "framework/Memory.h"
#include "skin/SkinColors.h"
#include "support/CProcessLog.h"
#include "support/PathHelpers.h"

CSetupApp theApp;

CSetupApp::CSetupApp()
{
    SetOutOfMemoryReport(LogOutOfMemory);
}

BOOL CSetupApp::InitInstance()
{
    // The program usually sits in a downloads folder among other files: no
    // library is ever loaded from there by name. Libraries come from the
    // system folder; the task engine is loaded by its full path.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);

    // Without a folder of its own (no path, or one too long to fit) every
    // file next to the program would be looked for, loaded and deleted
    // elsewhere: the program does not run.
    if (GetModuleDir().IsEmpty())
        return FALSE;

    Enable3dControlsStatic();
    SetDialogBkColor(kDialogFace, RGB(0, 0, 0));

    CSetupDlg dlg(nullptr);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}
