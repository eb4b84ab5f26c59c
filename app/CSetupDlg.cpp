#include "app/CSetupDlg.h"
#include "app/CompareVersions.h"
#include "app/ExitRules.h"
#include "app/RegistryRead.h"
#include "dialogs/CConfirmDlg.h"
#include "dialogs/CResultDlg.h"
#include "engine/ProductKey.h"
#include "engine/Worklane.h"
#include "framework/CFileFind.h"
#include "framework/CPaintDC.h"
#include "framework/CWinApp.h"
#include "res/resource.h"
#include "skin/SkinColors.h"
#include "support/AccessRules.h"
#include "support/CProcessLog.h"
#include "support/FrontTexts.h"
#include "support/LibrarySearch.h"
#include "support/PathHelpers.h"

#include <shellapi.h>

namespace {

constexpr const char* kSetupVersion = "1.0.0";
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 33;

// The timer that brings the request to open the fonts folder.
constexpr UINT_PTR kFontsRequestTimer = 1;

// The self-removal command line is assembled in a buffer of this size.
constexpr size_t kCommandLineSize = 780;

// Posted at the end of the window's initialisation in a quiet run, so that
// the command starts from the message loop, as a click would.
constexpr UINT WM_QUIET_START = WM_APP + 16;
// The most of one engine report that goes to the log (its beginning and
// its end).
constexpr DWORD kMaxReportBytes = 65536;

}  // namespace

CSetupDlg::CSetupDlg(CWnd* pParent)
    : CSkinDialog(IDD_SETUP, pParent), m_dlgLicense(nullptr)
{
    m_hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_SETUP));
    m_fpRemover = nullptr;
    m_pszScript = nullptr;
    m_strUninstallScript = GetModuleDir() + "UnInstall.xml";
    m_bInstallMode = 0;
}

CSetupDlg::~CSetupDlg()
{
    if (m_fpRemover)
        fclose(m_fpRemover);
}

void CSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CSkinDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SETUP_CLOSE, m_btnClose);
    DDX_Control(pDX, IDC_SETUP_INSTALL, m_btnInstall);
    DDX_Control(pDX, IDC_SETUP_UNINSTALL, m_btnUninstall);
    DDX_Control(pDX, IDC_SETUP_REPAIR, m_btnRepair);
    DDX_Control(pDX, IDC_SETUP_FRAME, m_stcFrame);
}

BOOL CSetupDlg::OnInitDialog()
{
    LoadSkin(LanguageFile(GetModuleDir(), "setup.bmp"));

    // The shell is asked to open the fonts folder, hidden; whether that
    // works does not matter to the setup. The request takes the shell tens
    // of milliseconds, so it waits for a timer: the system delivers timer
    // messages only once every window of the thread has painted. A quiet
    // run does not ask: the request changes nothing on the machine, and the
    // shell may show the folder in a window all the same (Wine does).
    CString fonts = FontsFolderOf(GetSystemDir());
    theLog.Write("FontsFileName = %s", fonts.c_str());
    if (!Quiet() && !SetTimer(m_hWnd, kFontsRequestTimer, 0, nullptr))
        OpenFontsFolder();

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    SetWindowText(Say(FrontText::WindowTitle));

    struct ButtonPlace { CSkinButton* button; UINT hot; UINT rest; int x; int y; };
    const ButtonPlace places[] = {
        {&m_btnClose, IDB_CLOSE_HOT, IDB_CLOSE_REST, 539, 446},
        {&m_btnInstall, IDB_INSTALL_HOT, IDB_INSTALL_REST, 14, 414},
        {&m_btnUninstall, IDB_UNINSTALL_HOT, IDB_UNINSTALL_REST, 173, 414},
        {&m_btnRepair, IDB_REPAIR_HOT, IDB_REPAIR_REST, 93, 414},
    };
    for (const ButtonPlace& p : places) {
        p.button->LoadFaces(PictureId(p.hot), kSkinKey, PictureId(p.rest), kSkinKey);
        p.button->SetSeeThrough(TRUE);
        p.button->ShowEdge(FALSE);
        p.button->SetPointer(IDC_HAND_POINTER);
        p.button->MoveWindow(p.x, p.y, kButtonWidth, kButtonHeight, TRUE);
    }

    BOOL bNewer = CheckVersion(kProductKey, kSetupVersion);
    m_btnInstall.ShowWindow(SW_SHOW);
    int offerOthers = bNewer ? SW_HIDE : SW_SHOW;
    m_btnUninstall.ShowWindow(offerOthers);
    m_btnRepair.ShowWindow(offerOthers);

    // Running from the folder the product is installed in: only removal
    // makes sense. The comparison is exact, byte for byte.
    CString setupPath = ReadRegString(HKEY_LOCAL_MACHINE, kProductKey, "SetupPath");
    theLog.Write("%s", setupPath.c_str());
    if (setupPath + "\\" == GetModuleDir()) {
        m_btnInstall.ShowWindow(SW_HIDE);
        m_btnRepair.ShowWindow(SW_HIDE);
    }
    if (Quiet())
        PostMessageA(m_hWnd, WM_QUIET_START, 0, 0);
    return TRUE;
}

bool CSetupDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_PAINT:
        if (IsIconic(m_hWnd)) {
            OnPaint();
            result = 0;
            return true;
        }
        break;
    case WM_QUERYDRAGICON:
        result = reinterpret_cast<LRESULT>(m_hIcon);
        return true;
    case WM_TASK_DONE:
        result = OnDllEnd(wParam, lParam);
        return true;
    case WM_WINDOWPOSCHANGING:
        // A quiet run keeps the window hidden whoever asks to show it (the
        // modal run shows its dialog once it has initialised).
        if (Quiet())
            reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_SHOWWINDOW;
        break;
    case WM_COPYDATA:
        if (!Quiet())
            break;
        OnEngineReport(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        result = TRUE;
        return true;
    case WM_QUIET_START:
        if (!Quiet())
            break;
        OnQuietStart();
        result = 0;
        return true;
    case WM_TIMER:
        if (wParam != kFontsRequestTimer)
            break;
        if (KillTimer(m_hWnd, kFontsRequestTimer))
            OpenFontsFolder();
        result = 0;
        return true;
    case WM_DESTROY:
        // A window closed before its first timer message still makes the
        // request.
        if (KillTimer(m_hWnd, kFontsRequestTimer))
            OpenFontsFolder();
        break;
    default:
        break;
    }
    return CSkinDialog::OnMessage(msg, wParam, lParam, result);
}

void CSetupDlg::OpenFontsFolder()
{
    ShellExecuteA(m_hWnd, "open", FontsFolderOf(GetSystemDir()), nullptr, nullptr, SW_HIDE);
}

// The minimised window shows the program icon, centred.
void CSetupDlg::OnPaint()
{
    CPaintDC dc(m_hWnd);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(static_cast<HDC>(dc)), 0);
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    int x = (rc.right - rc.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (rc.bottom - rc.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
}

bool CSetupDlg::OnCommand(UINT nID, UINT nCode, HWND hCtl)
{
    if (nCode == BN_CLICKED) {
        switch (nID) {
        case IDC_SETUP_CLOSE:
            OnBtnClose();
            return true;
        case IDC_SETUP_INSTALL:
            OnBtnInstall();
            return true;
        case IDC_SETUP_REPAIR:
            OnBtnRepair();
            return true;
        case IDC_SETUP_UNINSTALL:
            OnBtnUninstall();
            return true;
        default:
            break;
        }
    }
    return CSkinDialog::OnCommand(nID, nCode, hCtl);
}

BOOL CSetupDlg::CheckVersion(CString strRegPath, CString strVersion)
{
    CString strInstalled;
    strRegPath.TrimLeft();
    strVersion.TrimLeft();
    if (!strRegPath.IsEmpty()) {
        strInstalled = ReadRegString(HKEY_LOCAL_MACHINE, strRegPath, "Version");
        theLog.Write("strRegPath%s", strRegPath.c_str());
    }
    theLog.Write("Version%s", strInstalled.c_str());
    BOOL bNewer = CompareVersions(strVersion, strInstalled);
    theLog.Write("strre%d", bNewer);
    return bNewer;
}

void CSetupDlg::OnBtnInstall()
{
    if (m_dlgLicense.DoModal() == IDOK && m_dlgLicense.m_bAgreed == 1) {
        m_btnInstall.ShowWindow(SW_HIDE);
        m_bInstallMode = 1;
        StartSetup("Install.xml");
    } else {
        // Declining the license ends the program: the main window closes
        // with IDOK, without the exit sequence, and nothing is installed.
        CDialog::OnOK();
    }
}

void CSetupDlg::OnBtnRepair()
{
    m_bInstallMode = 1;
    if (Confirm(1))
        StartSetup("repair.xml");
}

void CSetupDlg::OnBtnUninstall()
{
    if (Confirm(2)) {
        m_btnUninstall.ShowWindow(SW_HIDE);
        m_btnRepair.ShowWindow(SW_HIDE);
        m_btnInstall.ShowWindow(SW_HIDE);
        StartSetup("UnInstall.xml");
    }
    m_bInstallMode = 0;
}

BOOL CSetupDlg::Confirm(int nMode)
{
    CConfirmDlg* pDlg = new CConfirmDlg(nullptr);
    if (nMode == 1)
        pDlg->m_strMessage = Say(FrontText::RepairQuestion);
    else if (nMode == 2)
        pDlg->m_strMessage = Say(FrontText::UninstallQuestion);
    BOOL confirmed = pDlg->DoModal() == IDOK;
    delete pDlg;
    return confirmed;
}

bool CSetupDlg::StartSetup(CString strScriptName)
{
    CString engine = GetModuleDir() + "Worklane.dll";
    // A second run loads the same library again: the earlier reference is
    // dropped, so that the exit sequence's one release unloads it. The
    // engine's own folder is searched for the libraries it imports.
    m_engine.Reset(LoadLibraryWithItsFolder(engine));
    if (!m_engine)
        Tell(CString(Say(FrontText::EngineMissing)) + engine);

    PFN_EXECTASK pfnExecTask = m_engine
        ? reinterpret_cast<PFN_EXECTASK>(reinterpret_cast<void*>(GetProcAddress(m_engine, kExecTaskExport)))
        : nullptr;

    m_strScript = GetModuleDir() + strScriptName;
    m_pszScript = m_strScript.GetBuffer(m_strScript.GetLength() + 1);

    bool started = false;
    if (FileExists(m_pszScript)) {
        // The open stream is not read: it holds Sweepkit.dll open while the
        // script runs, so that no step of it can delete the library the exit
        // sequence needs. DelMe closes it just before starting it.
        if (m_fpRemover)
            fclose(m_fpRemover);
        m_fpRemover = fopen(GetModuleDir() + "Sweepkit.dll", "r");
        if (pfnExecTask) {
            started = pfnExecTask(m_pszScript, Quiet() ? kExecQuiet : kExecWindowed, this) != 0;
            theLog.Write("StartSetup lpproc ");
        }
    } else {
        m_engine.Free();
    }
    return started;
}

// The command of a quiet run, where the window offers it: the same steps
// as its button, with the license and the question taken as accepted (the
// deployment tool's command is the administrator's answer). Where the
// window would not offer it, nothing is done and the log says why.
void CSetupDlg::OnQuietStart()
{
    auto offered = [](const CSkinButton& button) {
        return (GetWindowLongA(button.m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
    };
    CString version = ReadRegString(HKEY_LOCAL_MACHINE, kProductKey, "Version");
    version.TrimLeft();
    QuietOffer offer = {offered(m_btnInstall), offered(m_btnRepair), offered(m_btnUninstall), !version.IsEmpty()};
    QuietDecision decision = DecideQuietRun(m_quietCommand, offer);
    if (!decision.run) {
        theLog.Write("Quiet mode: %s", decision.reason.c_str());
        m_nQuietExit = decision.exitCode;
        EndDialog(IDCANCEL);
        return;
    }

    theLog.Write("Quiet mode: %s", QuietCommandName(m_quietCommand));
    m_bQuietRunWorking = true;
    bool started = false;
    switch (m_quietCommand) {
    case QuietCommand::Install:
        m_btnInstall.ShowWindow(SW_HIDE);
        m_bInstallMode = 1;
        started = StartSetup("Install.xml");
        break;
    case QuietCommand::Repair:
        m_bInstallMode = 1;
        started = StartSetup("repair.xml");
        break;
    case QuietCommand::Uninstall:
        m_btnUninstall.ShowWindow(SW_HIDE);
        m_btnRepair.ShowWindow(SW_HIDE);
        m_btnInstall.ShowWindow(SW_HIDE);
        started = StartSetup("UnInstall.xml");
        m_bInstallMode = 0;
        break;
    case QuietCommand::None:
        break;
    }
    if (!started) {
        // No completion notice will come: by hand the window would wait
        // for Close; a quiet run ends here.
        m_bQuietRunWorking = false;
        theLog.Write("Quiet mode: the run did not start (%s)",
                     FileExists(m_strScript) ? "the task engine did not take the script" : "no script");
        m_nQuietExit = kExitFailed;
        EndDialog(IDCANCEL);
    }
}

namespace {

void LogReportLines(const char* text, size_t length)
{
    CString line;
    for (size_t pos = 0; NextReportLine(text, length, pos, line);)
        theLog.Write("Engine: %s", line.c_str());
}

}  // namespace

// A text the engine would have shown, in a quiet run: one log line for
// each of its lines. Only while the run works, and only of the engine's
// kind; the text is bounded by its own size, not by a zero it may lack.
// A long report keeps its beginning and its end, where the reason and
// what was undone stand, and says how much between them it leaves out.
void CSetupDlg::OnEngineReport(const COPYDATASTRUCT* pData)
{
    if (!m_bQuietRunWorking || !pData || pData->dwData != kEngineReportTag || !pData->lpData)
        return;
    const char* text = static_cast<const char*>(pData->lpData);
    const ReportCut cut = CutReport(text, pData->cbData, kMaxReportBytes);
    LogReportLines(text, cut.headEnd);
    if (cut.tailStart == cut.headEnd)
        return;
    theLog.Write("Engine: [... %u bytes of the report left out here ...]",
                 static_cast<unsigned>(cut.tailStart - cut.headEnd));
    LogReportLines(text + cut.tailStart, cut.length - cut.tailStart);
}

void CSetupDlg::Tell(const CString& text)
{
    if (Quiet())
        theLog.Write("Quiet mode: %s", text.c_str());
    else
        AfxMessageBox(text);
}

// WPARAM 0 is a clean run; anything else a run the engine stopped at a
// failure, which is not announced as a success.
LRESULT CSetupDlg::OnDllEnd(WPARAM wParam, LPARAM)
{
    theLog.Write("OnDllEnd  ");
    if (Quiet()) {
        m_bQuietRunWorking = false;
        m_nQuietExit = ExitCodeOfTaskResult(wParam);
    } else if (m_bInstallMode == 1 && wParam == 0) {
        CResultDlg dlg(nullptr);
        dlg.m_strMessage = Say(FrontText::SuccessNotice);
        dlg.DoModal();
    }
    OnBtnClose();
    return 0;
}

// The engine is released first, before anything is started or deleted.
void CSetupDlg::OnBtnClose()
{
    m_engine.Free();
    CString temp = GetTempDir();
    CString file = temp + "KyUnInstall.exe";
    CString parameters = WithoutTrailingBackslashes(GetModuleDir());

    SHELLEXECUTEINFOA sei = {};
    sei.cbSize = sizeof sei;
    sei.fMask = SEE_MASK_NOCLOSEPROCESS;
    sei.lpFile = file;
    sei.lpParameters = parameters;
    sei.lpDirectory = temp;
    // A quiet run asks the uninstaller copy to keep its window hidden.
    sei.nShow = Quiet() ? SW_HIDE : SW_SHOW;

    // The copy is held open, others allowed only to read it, from its check
    // until its process has started: what was checked is what runs.
    UninstallerFacts facts = {};
    facts.found = FileExists(file);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (facts.found) {
        held = CreateFileA(file, GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        BY_HANDLE_FILE_INFORMATION info = {};
        facts.opened = held != INVALID_HANDLE_VALUE && GetFileInformationByHandle(held, &info);
        if (facts.opened) {
            facts.attributes = info.dwFileAttributes;
            facts.links = info.nNumberOfLinks;
            facts.adminsOnly = trust::HandleOnlyAdministratorsMayChange(held);
        } else {
            DWORD attributes = GetFileAttributesA(file);
            facts.folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        }
    }
    const UninstallerVerdict verdict = JudgeUninstallerCopy(facts);
    if (verdict.start) {
        ShellExecuteExA(&sei);
        if (sei.hProcess)
            CloseHandle(sei.hProcess);
    } else if (verdict.refusal) {
        theLog.Write("Uninstaller copy not started: %s: %s", file.c_str(), verdict.refusal);
    }
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    theLog.Write("KYINSTALL_MESSAGE: Run me.");
    DelMe();
    CDialog::OnOK();
}

void CSetupDlg::DelMe()
{
    theLog.Write("DelMe  ");
    theLog.Write("%s", m_strUninstallScript.c_str());
    char program[kProgramPathBuffer] = {};
    RemovalFacts facts;
    facts.scriptPathLength = static_cast<size_t>(m_strUninstallScript.GetLength());
    facts.scriptFound = FileExists(m_strUninstallScript);
    facts.programPathAnswer = GetModuleFileNameA(nullptr, program, kProgramPathBuffer);
    const RemovalPlan plan = PlanRemoval(facts);
    if (!plan.removeEngine)
        return;
    // The release order matters: the engine is let go before its file is
    // deleted, and the stream on Sweepkit.dll is closed before rundll32 is
    // started on it.
    m_engine.Free();
    if (m_fpRemover) {
        fclose(m_fpRemover);
        m_fpRemover = nullptr;
    }
    CString moduleDir = GetModuleDir();
    CString engine = moduleDir + "Worklane.dll";
    if (!DeleteFileA(engine)) {
        theLog.Write("DelMe ... ");
        return;
    }
    theLog.Write("%s", (engine + " Deleted").c_str());

    CString remover = moduleDir + "Sweepkit.dll";
    if (!FileExists(remover)) {
        Tell(moduleDir + Say(FrontText::RemoverMissing));
        return;
    }

    // The system's library runner, from the Windows folder or else from the
    // system folder.
    char folder[kCommandLineSize] = {};
    char runner[kCommandLineSize] = {};
    UINT n = GetWindowsDirectoryA(folder, kCommandLineSize);
    bool fits = n > 0 && n < kCommandLineSize && BuildRunnerPath(runner, sizeof runner, folder);
    if (!fits || GetFileAttributesA(runner) == INVALID_FILE_ATTRIBUTES) {
        n = GetSystemDirectoryA(folder, kCommandLineSize);
        fits = n > 0 && n < kCommandLineSize && BuildRunnerPath(runner, sizeof runner, folder);
    }

    SetCurrentDirectoryA(WithoutTrailingBackslashes(moduleDir));
    RemoverForm form = RemoverForm::None;
    if (FileExists("Sweepkit.dll"))
        form = RemoverForm::CurrentDir;
    else if (FileExists(remover))
        form = RemoverForm::ModuleDir;

    fits = fits && plan.programPathWhole;

    char commandLine[kCommandLineSize];
    if (!fits || !BuildRemovalCommand(commandLine, sizeof commandLine, runner, form, moduleDir, program)) {
        theLog.Write("DelMe: no self-removal command line (library gone, a path cut, or more than %u bytes)",
                     static_cast<unsigned>(kCommandLineSize - 1));
        theLog.Write("DelMe ... ");
        return;
    }
    theLog.Write("%s", commandLine);

    // The runner's full path also goes in as the application name, so that
    // a space in the Windows folder can never start another program.
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_FORCEOFFFEEDBACK;
    PROCESS_INFORMATION pi = {};
    if (CreateProcessA(runner, commandLine, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                       &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    theLog.Write("DelMe ... ");
}
