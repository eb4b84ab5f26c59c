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
// The timer that looks for the engine's end while a notice waits for it.
constexpr UINT_PTR kEngineEndTimer = 2;
constexpr UINT kEngineEndTickMs = 100;
// How long after the engine's end a notice set aside waits for the
// engine's own before it counts in its stead.
constexpr DWORD kNoticeAfterEndMs = 1000;
// How often the exit sequence looks again while it waits for the engine.
constexpr DWORD kEngineEndPollMs = 50;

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
    case WM_QUERYENDSESSION:
        // A shutdown or log-off would end the process under the engine.
        result = AnswerEndSession(Facts(0));
        if (!result)
            theLog.Write("Held a shutdown or log-off: the task engine works");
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
        // Only the request the window posted itself starts the command.
        if (m_bQuietStarted) {
            theLog.Write("Quiet mode: a second start request was ignored");
        } else {
            m_bQuietStarted = true;
            OnQuietStart();
        }
        result = 0;
        return true;
    case WM_TIMER:
        if (wParam == kEngineEndTimer) {
            // The engine's own notice follows its end at once and counts
            // then; the one set aside counts only if none comes.
            if (!m_bRunWorking || !m_bNoticeWaiting) {
                KillTimer(m_hWnd, kEngineEndTimer);
            } else if (!Facts(0).engineEnded) {
                m_dwEngineEndSeen = 0;
            } else if (!m_dwEngineEndSeen) {
                m_dwEngineEndSeen = GetTickCount() | 1;
            } else if (GetTickCount() - m_dwEngineEndSeen >= kNoticeAfterEndMs) {
                KillTimer(m_hWnd, kEngineEndTimer);
                EndOfRun(m_waitingNotice);
            }
            result = 0;
            return true;
        }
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
            if (!AskEngineToStop())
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

// A command pressed while a run works goes to the engine as always, which
// refuses it; the run that works keeps its own mode, so that its end is
// announced as it would have been.
void CSetupDlg::OnBtnInstall()
{
    const bool during = m_bRunWorking;
    const BOOL mode = m_bInstallMode;
    if (m_dlgLicense.DoModal() == IDOK && m_dlgLicense.m_bAgreed == 1) {
        m_btnInstall.ShowWindow(SW_HIDE);
        m_bInstallMode = 1;
        StartSetup("Install.xml");
    } else if (!during) {
        // Declining the license ends the program: the main window closes
        // with IDOK, without the exit sequence, and nothing is installed.
        // During a run it only declines the second command.
        CDialog::OnOK();
    }
    if (during)
        m_bInstallMode = mode;
}

void CSetupDlg::OnBtnRepair()
{
    const bool during = m_bRunWorking;
    const BOOL mode = m_bInstallMode;
    m_bInstallMode = 1;
    if (Confirm(1))
        StartSetup("repair.xml");
    if (during)
        m_bInstallMode = mode;
}

void CSetupDlg::OnBtnUninstall()
{
    const bool during = m_bRunWorking;
    const BOOL mode = m_bInstallMode;
    if (Confirm(2)) {
        m_btnUninstall.ShowWindow(SW_HIDE);
        m_btnRepair.ShowWindow(SW_HIDE);
        m_btnInstall.ShowWindow(SW_HIDE);
        CString setupPath = ReadRegString(HKEY_LOCAL_MACHINE, kProductKey, "SetupPath");
        if (StartSetup("UnInstall.xml") && !during) {
            m_bUninstallRun = true;
            m_strSetupPathBefore = setupPath;
        }
    }
    m_bInstallMode = during ? mode : 0;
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
    // Once the exit sequence has begun (a question of a second command was
    // still up when the first run ended) nothing starts any more.
    if (m_bClosing)
        return false;
    CString engine = GetModuleDir() + "Worklane.dll";
    // A second run loads the same library again: the earlier reference is
    // dropped, so that the exit sequence's one release unloads it. The
    // engine's own folder is searched for the libraries it imports. While
    // a run works, the reference to the engine that runs it is kept
    // whatever this load gives.
    HMODULE loaded = LoadLibraryWithItsFolder(engine);
    if (loaded || !m_bRunWorking)
        m_engine.Reset(loaded);
    if (!loaded)
        Tell(CString(Say(FrontText::EngineMissing)) + engine);

    PFN_EXECTASK pfnExecTask = loaded
        ? reinterpret_cast<PFN_EXECTASK>(reinterpret_cast<void*>(GetProcAddress(loaded, kExecTaskExport)))
        : nullptr;

    m_strScript = GetModuleDir() + strScriptName;
    m_pszScript = m_strScript.GetBuffer(m_strScript.GetLength() + 1);

    bool started = false;
    if (FileExists(m_pszScript)) {
        // The open stream is not read: it holds Sweepkit.dll open while the
        // script runs, so that no step of it can delete the library the exit
        // sequence needs. DelMe closes it just before starting it.
        if (!m_bRunWorking || !m_fpRemover) {
            if (m_fpRemover)
                fclose(m_fpRemover);
            m_fpRemover = fopen(GetModuleDir() + "Sweepkit.dll", "r");
        }
        if (pfnExecTask) {
            started = pfnExecTask(m_pszScript, Quiet() ? kExecQuiet : kExecWindowed, this) != 0;
            theLog.Write("StartSetup lpproc ");
            if (started) {
                m_bRunWorking = true;
                ++m_nRunsUnfinished;
            }
        }
    } else if (!m_bRunWorking) {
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
    case QuietCommand::Uninstall: {
        m_btnUninstall.ShowWindow(SW_HIDE);
        m_btnRepair.ShowWindow(SW_HIDE);
        m_btnInstall.ShowWindow(SW_HIDE);
        CString setupPath = ReadRegString(HKEY_LOCAL_MACHINE, kProductKey, "SetupPath");
        started = StartSetup("UnInstall.xml");
        if (started) {
            m_bUninstallRun = true;
            m_strSetupPathBefore = setupPath;
        }
        m_bInstallMode = 0;
        break;
    }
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

template <typename Pfn>
Pfn CSetupDlg::EngineExport(const char* name) const
{
    return m_engine ? reinterpret_cast<Pfn>(reinterpret_cast<void*>(GetProcAddress(m_engine, name))) : nullptr;
}

RunFacts CSetupDlg::Facts(DWORD waitMs) const
{
    auto wait = EngineExport<PFN_WAITTASKEND>(kWaitTaskEndExport);
    RunFacts facts = {m_bRunWorking, wait && EngineExport<PFN_ASKSTOPTASK>(kAskStopTaskExport), false};
    if (facts.runWorking && facts.engineWatchable)
        facts.engineEnded = wait(waitMs) != 0;
    return facts;
}

bool CSetupDlg::AskEngineToStop()
{
    if (DecideClose(Facts(0)) != CloseAction::AskEngine)
        return false;
    auto ask = EngineExport<PFN_ASKSTOPTASK>(kAskStopTaskExport);
    if (ask())
        theLog.Write("Close during a run: the task engine asks whether to stop it");
    else
        theLog.Write("Close during a run: the task engine has no window to ask in; the run goes on");
    return true;
}

void CSetupDlg::OnOK()
{
    if (!AskEngineToStop())
        CSkinDialog::OnOK();
}

void CSetupDlg::OnCancel()
{
    if (!AskEngineToStop())
        CSkinDialog::OnCancel();
}

// The notice counts only while a run is in progress and once the engine
// has ended: its worker marks its end just before it posts the notice. One
// that comes while the engine still works is not the engine's: it is set
// aside, and the last one set aside counts should the engine end after
// all.
LRESULT CSetupDlg::OnDllEnd(WPARAM wParam, LPARAM)
{
    const bool busyRefusal = wParam == kTaskBusy && m_nRunsUnfinished > 1;
    NoticeAction action = DecideNotice(Facts(0), busyRefusal);
    if (action == NoticeAction::WaitForEnd)
        action = DecideNotice(Facts(kNoticeWaitMs), busyRefusal);
    switch (action) {
    case NoticeAction::IgnoreNoRun:
        theLog.Write("Ignored a completion notice: no run is in progress");
        return 0;
    case NoticeAction::IgnoreBusy:
        --m_nRunsUnfinished;
        theLog.Write("Ignored a completion notice: the task engine refused a second run while the first works");
        return 0;
    case NoticeAction::WaitForEnd:
        theLog.Write("Ignored a completion notice for now: the task engine still works");
        m_bNoticeWaiting = true;
        m_waitingNotice = wParam;
        m_dwEngineEndSeen = 0;
        SetTimer(m_hWnd, kEngineEndTimer, kEngineEndTickMs, nullptr);
        return 0;
    case NoticeAction::Honour:
        break;
    }
    EndOfRun(wParam);
    return 0;
}

// WPARAM 0 is a clean run; anything else a run the engine stopped at a
// failure, which is not announced as a success.
void CSetupDlg::EndOfRun(WPARAM wParam)
{
    m_bRunWorking = false;
    m_nRunsUnfinished = 0;
    m_bNoticeWaiting = false;
    KillTimer(m_hWnd, kEngineEndTimer);
    theLog.Write("OnDllEnd  ");
    if (Quiet()) {
        m_bQuietRunWorking = false;
        m_nQuietExit = ExitCodeOfTaskResult(wParam);
    } else if (m_bInstallMode == 1 && wParam == 0) {
        CResultDlg dlg(nullptr);
        dlg.m_strMessage = Say(FrontText::SuccessNotice);
        dlg.DoModal();
    }
    if (m_bUninstallRun && wParam == kTaskDone)
        RemoveInstalledCopy();
    OnBtnClose();
}

// The self-removal only ever removes the running program's own folder: an
// uninstall run from elsewhere (the distribution) would leave the
// installed copy's program and libraries behind. They are not in use
// here, so they go now, and the folder with them once it is empty, as the
// installed copy's own uninstall leaves it. While that copy's uninstall
// script is still there (the script did not remove the product) nothing
// goes, as in the self-removal.
void CSetupDlg::RemoveInstalledCopy()
{
    CString folder = InstalledCopyElsewhere(m_strSetupPathBefore, GetModuleDir());
    if (folder.IsEmpty() || FileExists(folder + "UnInstall.xml"))
        return;
    char program[kProgramPathBuffer] = {};
    DWORD n = GetModuleFileNameA(nullptr, program, kProgramPathBuffer);
    const char* name = n > 0 && n < kProgramPathBuffer ? program : "";
    for (const char* p = name; *p; p = CharNextA(p))
        if (*p == '\\')
            name = p + 1;
    const char* const files[] = {name, "Worklane.dll", "Sweepkit.dll"};
    for (const char* file : files) {
        CString path = folder + file;
        if (!*file || !FileExists(path))
            continue;
        SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
        if (DeleteFileA(path))
            theLog.Write("Installed copy: %s deleted", path.c_str());
        else
            theLog.Write("Installed copy: %s not deleted (error %lu)", path.c_str(), GetLastError());
    }
    CString bare = WithoutTrailingBackslashes(folder);
    if (RemoveDirectoryA(bare))
        theLog.Write("Installed copy: %s removed", bare.c_str());
}

void CSetupDlg::LetEngineEnd()
{
    auto wait = EngineExport<PFN_WAITTASKEND>(kWaitTaskEndExport);
    if (!wait || wait(0))
        return;
    theLog.Write("Exit: waiting for the task engine to end (at most %lu s)", kEngineEndLimitMs / 1000);
    const DWORD start = GetTickCount();
    // Only messages sent by other threads are answered meanwhile (the
    // engine's reports, its message boxes' owner): nothing of this window
    // runs again.
    while (!wait(kEngineEndPollMs)) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        if (GetTickCount() - start >= kEngineEndLimitMs) {
            theLog.Write("Exit: the task engine did not end within %lu s; the program ends all the same",
                         kEngineEndLimitMs / 1000);
            return;
        }
    }
    theLog.Write("Exit: the task engine has ended");
}

// The engine is released first, before anything is started or deleted,
// and only once it has ended.
void CSetupDlg::OnBtnClose()
{
    m_bClosing = true;
    LetEngineEnd();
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
