#include "app/CSetupApp.h"
#include "app/CSetupDlg.h"
#include "app/KernelExport.h"
#include "app/QuietRules.h"
#include "framework/Memory.h"
#include "skin/SkinColors.h"
#include "support/CProcessLog.h"
#include "support/FrontTexts.h"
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

    // By hand the command line is looked at only for /lang and for /?, the
    // usage box; one with /quiet asks for a run without any window.
    const char* args = ArgumentsOf(GetCommandLineA());
    QuietRequest quiet = ParseQuietCommandLine(args);
    LanguageSwitch language = ReadLanguageSwitch(args);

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
    if (!ChooseFrontLanguage(language, quiet.quiet))
        return FALSE;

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
    // However the window ended, the process does not end under the engine.
    dlg.LetEngineEnd();
    m_pMainWnd = nullptr;
    if (quiet.quiet) {
        m_nExitCode = dlg.QuietExitCode();
        theLog.Write("Quiet mode: exit code %d", m_nExitCode);
    }
    return FALSE;
}

// The language of every window and text: the switch's, else the user's,
// where the code page can show it. A run by hand speaks it; a quiet run
// shows nothing and writes only the log, which is English. An unknown
// code ends the program as any other bad switch does.
bool CSetupApp::ChooseFrontLanguage(const LanguageSwitch& request, bool quiet)
{
    if (request.present && !request.known) {
        theLog.Write("Language: /lang:%s is not one of en, de, fr, es, it, ru", request.code);
        m_nExitCode = kExitBadCommandLine;
        if (quiet)
            theLog.Write("Quiet mode: exit code %d", m_nExitCode);
        return false;
    }
    UINT codePage = GetACP();
    LanguageChoice choice = ChooseLanguage(request, GetUserDefaultUILanguage(), codePage);
    const char* source = choice.bySwitch ? "/lang" : "the user's language";
    if (choice.codePageFallback)
        theLog.Write("Language: %s from %s needs code page %u, the system's is %u: English",
                     LanguageCode(choice.wanted), source, CodePageOf(choice.wanted), codePage);
    else if (choice.language != Language::English)
        theLog.Write("Language: %s from %s", LanguageCode(choice.language), source);
    SetFrontLanguage(quiet ? Language::English : choice.language);
    return true;
}
