#include "app/CSetupApp.h"
#include "app/CSetupDlg.h"
#include "app/KernelExport.h"
#include "app/QuietRules.h"
#include "framework/Memory.h"
#include "skin/SkinColors.h"
#include "support/CProcessLog.h"
#include "support/LibrarySearch.h"
#include "support/PathHelpers.h"

CSetupApp theApp;

CSetupApp::CSetupApp()
{
    SetOutOfMemoryReport(LogOutOfMemory);
}

BOOL CSetupApp::InitInstance()
{
    // Before the first library is bound by name (support/LibrarySearch.h).
    RestrictLibrarySearch(KernelExport);

    // By hand the command line is looked at only for /?, the usage box;
    // one with /quiet asks for a run without any window.
    const char* args = ArgumentsOf(GetCommandLineA());
    QuietRequest quiet = ParseQuietCommandLine(args);

    // Without a folder of its own (no path, or one too long to fit) every
    // file next to the program would be looked for, loaded and deleted
    // elsewhere: the program does not run.
    if (GetModuleDir().IsEmpty()) {
        if (quiet.quiet)
            m_nExitCode = kExitFailed;
        return FALSE;
    }
    if (quiet.quiet) {
        // Before the first line: a copy of the front end's lines of the
        // run goes where the administrator asked, beside the engine's.
        if (!quiet.logPath.IsEmpty())
            theLog.CopyTo(quiet.logPath);
        theLog.Write("Quiet mode: %s", args);
        if (!quiet.error.IsEmpty()) {
            theLog.Write("Quiet mode: %s", quiet.error.c_str());
            if (quiet.usage) {
                CString line;
                const char* usage = UsageText();
                for (size_t pos = 0; NextReportLine(usage, static_cast<size_t>(lstrlenA(usage)), pos, line);)
                    theLog.Write("Quiet mode: %s", line.c_str());
            }
            m_nExitCode = kExitBadCommandLine;
            theLog.Write("Quiet mode: exit code %d", m_nExitCode);
            return FALSE;
        }
    }

    if (quiet.usage) {
        MessageBoxA(nullptr, UsageText(), "Corvalene Setup", MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }

    Enable3dControlsStatic();
    SetDialogBkColor(kDialogFace, RGB(0, 0, 0));

    CSetupDlg dlg(nullptr);
    dlg.SetQuietCommand(quiet.command);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    if (quiet.quiet) {
        m_nExitCode = dlg.QuietExitCode();
        theLog.Write("Quiet mode: exit code %d", m_nExitCode);
    }
    return FALSE;
}
