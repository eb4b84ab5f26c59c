// Task runs and the exit sequence of the real KyInstall.exe, with stand-in
// engines, a stand-in uninstaller and self-removal library, and Wine's own
// rundll32.
#include "tests/app/SetupRun.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <memory>

using harness::FindMessage;

namespace {

const std::string kEngineCall = "C:\\kytest\\engine-call.txt";
const std::string kSweepkitCall = "C:\\kytest\\sweepkit-call.txt";
const std::string kUninstallerCall = "C:\\kytest\\kyuninstall-call.txt";

std::string StandIn(const char* file) { return harness::TestBinDir() + "app\\standins\\" + file; }

// GetTempPathA ends its result with a backslash, so callers append a file name directly and cut
// one character where they need the bare folder.
std::string TempDir()
{
    char buf[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, buf);
    return buf;
}


// Counts pixels of a colour in a rectangle of a screenshot.
int CountColor(const harness::Shot& shot, RECT r, COLORREF c)
{
    // The right and bottom edges are excluded: {30, 30, 200, 50} covers 170 by 20, or 3400 pixels.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += shot.At(x, y) == c;
    return n;
}

class TaskRun : public ::testing::Test {
protected:
    // Can be called repeatedly in one test, as the loops over cases do. A null engine leaves the
    // folder without Worklane.dll. It has to return void, because a failing ASSERT_TRUE returns
    // without a value.
    void Stage(const char* engine, const std::string& name = "taskrun")
    {
        // Reads the version field, so a test that needs another value assigns it before calling
        // Stage.
        harness::SetProductValues(version, nullptr);
        // A record left by an earlier case would satisfy the waits for a new one and break the
        // checks that no engine was called.
        for (const std::string& f : {kEngineCall, kSweepkitCall, kUninstallerCall})
            DeleteFileA(f.c_str());
        // The name may be left over as a file or as a folder. DeleteFileA fails on a folder and
        // RemoveDirectoryA on a file, so both are tried and their results ignored.
        DeleteFileA((TempDir() + "KyUnInstall.exe").c_str());
        RemoveDirectoryA((TempDir() + "KyUnInstall.exe").c_str());
        // The new SetupRun is constructed before reset destroys the previous one. The files are
        // changed only after both have happened.
        run.reset(new SetupRun(name));
        std::string target = run->Dir() + "Worklane.dll";
        // Deleted even when an engine follows, so that the null case holds whatever the
        // distribution brought along.
        DeleteFileA(target.c_str());
        if (engine) {
            ASSERT_TRUE(CopyFileA(StandIn(engine).c_str(), target.c_str(), FALSE));
        }
        ASSERT_TRUE(CopyFileA(StandIn("standin_sweepkit.dll").c_str(), (run->Dir() + "Sweepkit.dll").c_str(), FALSE));
        // The stand-in engines never read the scripts; only their presence
        // counts here.
        for (const char* script : {"Install.xml", "repair.xml", "UnInstall.xml"})
            if (!harness::FileExists(Script(script)))
                harness::WriteFile(Script(script), "<script/>");
    }

    // Also runs after a failed ASSERT in the test body, so the run and the product values are
    // reset however the test ended.
    void TearDown() override
    {
        run.reset();
        harness::SetProductValues(nullptr, nullptr);
    }

    // Install with the license accepted.
    void InstallAccepted()
    {
        // Returns right after the click on the agree button, while the task may still be starting;
        // callers wait for the outcome themselves.
        ASSERT_TRUE(run->Start());
        run->Press(IDC_SETUP_INSTALL);
        HWND lic = run->WaitDialog("License Agreement");
        ASSERT_NE(nullptr, lic);
        harness::ClickCenter(GetDlgItem(lic, IDC_LICENSE_AGREE));
    }

    std::string Script(const char* name) { return run->Dir() + name; }

    const char* version = nullptr;
    std::unique_ptr<SetupRun> run;
};

// The notice shows white text over the frame's dark gradient.
void ExpectSuccessNotice(HWND notice)
{
    ASSERT_NE(nullptr, notice);
    // Gives the dialog time to finish painting before its pixels are read.
    harness::PumpFor(600);
    harness::Shot shot(notice);
    shot.Save("success-notice.bmp");
    EXPECT_GT(CountColor(shot, {30, 30, 200, 50}, RGB(255, 255, 255)), 20);
    // A point away from the text has to be dark: its three channels must add up to less than 384,
    // an average below 128. A grey of 100 gives 300 and passes, white gives 765 and fails.
    COLORREF inside = shot.At(160, 25);
    EXPECT_LT(GetRValue(inside) + GetGValue(inside) + GetBValue(inside), 3 * 128) << std::hex << inside;
    // The confirming question has a usable cancel button, so its absence here tells the notice
    // from a question that is still open.
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(notice, IDOK)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(notice, IDCANCEL)));
}

TEST_F(TaskRun, InstallAnnouncesSuccessThenExits)
{
    for (const char* engine : {"standin_now.dll", "standin_later.dll"}) {
        SCOPED_TRACE(engine);
        Stage(engine);
        InstallAccepted();
        HWND notice = run->WaitDialog(nullptr, 10000);
        ExpectSuccessNotice(notice);
        // The record reads script, mode and whether an owner window was found, as in
        // C:\kytest\taskrun\Install.xml|1|1. It also proves that the script is passed with its
        // full path.
        EXPECT_EQ(Script("Install.xml") + "|1|1", harness::ReadFile(kEngineCall));
        // The notice keeps the program open, so it has to be answered before the exit can be
        // awaited.
        harness::ClickCenter(GetDlgItem(notice, IDOK));
        ASSERT_TRUE(run->WaitExit());
        auto log = run->Log();
        EXPECT_TRUE(LogInOrder(log, {"StartSetup lpproc ", "OnDllEnd  ", "KYINSTALL_MESSAGE: Run me.", "DelMe  ",
                                  Script("UnInstall.xml")}));
        // UnInstall.xml is still there: the self-removal step stops at once.
        EXPECT_EQ(Script("UnInstall.xml"), log.back());
        // With UnInstall.xml present the step ends before it deletes the engine library;
        // SelfRemovalStartsRundll32 covers the other branch.
        EXPECT_TRUE(harness::FileExists(run->Dir() + "Worklane.dll"));
    }
}

TEST_F(TaskRun, FailedRunIsNotAnnounced)
{
    Stage("standin_now_failed.dll");
    InstallAccepted();
    // Nothing is clicked after the license, so reaching the exit shows that no notice was waiting
    // for an answer.
    ASSERT_TRUE(run->WaitExit());
    auto log = run->Log();
    EXPECT_TRUE(LogInOrder(log, {"StartSetup lpproc ", "OnDllEnd  ", "KYINSTALL_MESSAGE: Run me.", "DelMe  "}));
}

TEST_F(TaskRun, RepairAsksFirst)
{
    version = "1.0.0";
    struct Case { const char* label; const char* answer; bool runs; };
    const Case cases[] = {{"yes", "yes", true}, {"no", "no", false}, {"escape", "Escape", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Stage("standin_now.dll");
        ASSERT_TRUE(run->Start());
        ASSERT_EQ("IRUC", run->Offered());
        run->Press(IDC_SETUP_REPAIR);
        HWND ask = run->WaitDialog(nullptr);
        ASSERT_NE(nullptr, ask);
        harness::PumpFor(500);
        RECT main = harness::WindowRect(run->Window()), r = harness::WindowRect(ask);
        // Integer halves allow a difference of one pixel: a dialog 211 wide centred over 100 to
        // 740 may sit at 314 to 525, which gives a middle of 419 against 420.
        EXPECT_NEAR((main.left + main.right) / 2, (r.left + r.right) / 2, 1);
        EXPECT_NEAR((main.top + main.bottom) / 2, (r.top + r.bottom) / 2, 1);
        harness::Shot shot(ask);
        if (c.runs)
            shot.Save("confirm-repair.bmp");
        EXPECT_GT(CountColor(shot, {100, 30, 310, 80}, RGB(255, 255, 255)), 20);
        if (std::string(c.answer) == "yes")
            harness::ClickCenter(GetDlgItem(ask, IDOK));
        else if (std::string(c.answer) == "no")
            harness::ClickCenter(GetDlgItem(ask, IDCANCEL));
        else {
            // Key names no window, so the question needs the focus first for Escape to reach it.
            harness::Focus(ask);
            harness::Key(c.answer);
        }
        if (c.runs) {
            ExpectSuccessNotice(run->WaitDialog(nullptr));
            EXPECT_EQ(Script("repair.xml") + "|1|1", harness::ReadFile(kEngineCall));
            // The install test clicks the notice away; here the keyboard has to do it.
            harness::Key("Return");
            ASSERT_TRUE(run->WaitExit());
        } else {
            ASSERT_TRUE(harness::WaitFor([&] { return !IsWindow(ask); }, 5000));
            // An engine started in spite of the refusal gets time to leave its record before the
            // absence is checked.
            harness::PumpFor(300);
            EXPECT_FALSE(harness::FileExists(kEngineCall));
            EXPECT_EQ("IRUC", run->Offered());
            EXPECT_EQ(-1, FindMessage(run->Log(), "StartSetup lpproc "));
            PostMessageA(run->Window(), WM_CLOSE, 0, 0);
            ASSERT_TRUE(run->WaitExit());
        }
    }
}

// A paint that comes without an erase still shows the skin under the
// question: the pixels painted over from outside are gone again.
TEST_F(TaskRun, QuestionRepaintsItsSkinWithoutAnErase)
{
    version = "1.0.0";
    Stage("standin_now.dll");
    ASSERT_TRUE(run->Start());
    run->Press(IDC_SETUP_REPAIR);
    HWND ask = run->WaitDialog(nullptr);
    ASSERT_NE(nullptr, ask);
    harness::PumpFor(500);
    const RECT message = {100, 30, 310, 80};
    const harness::Shot before(ask);
    // The counts before the damage are the reference; the repaint must restore exactly these
    // numbers, not just similar ones.
    const int white = CountColor(before, message, RGB(255, 255, 255));
    const int dark = CountColor(before, message, RGB(0, 0, 0));
    ASSERT_GT(white, 20);

    HDC hdc = GetDC(ask);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(hdc, &message, black);
    DeleteObject(black);
    ReleaseDC(ask, hdc);
    harness::PumpFor(300);
    // Without this check the test could pass although the fill never reached the window. The area
    // holds 210 by 50, or 10500 pixels.
    ASSERT_GT(CountColor(harness::Shot(ask), message, RGB(0, 0, 0)), 1000) << "the black fill shows";

    // RDW_ERASE is left out on purpose of the case, so no background erase is requested;
    // RDW_UPDATENOW has the paint handled before the call returns.
    RedrawWindow(ask, &message, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    harness::PumpFor(500);
    harness::Shot after(ask);
    EXPECT_EQ(dark, CountColor(after, message, RGB(0, 0, 0))) << "the skin is painted again";
    EXPECT_EQ(white, CountColor(after, message, RGB(255, 255, 255)));
    harness::ClickCenter(GetDlgItem(ask, IDCANCEL));
    ASSERT_TRUE(harness::WaitFor([&] { return !IsWindow(ask); }, 5000));
    PostMessageA(run->Window(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(run->WaitExit());
}

TEST_F(TaskRun, UninstallLeavesOnlyCloseAndSkipsTheNotice)
{
    version = "1.0.0";
    // The delayed completion leaves time to see the window with only Close offered; an immediate
    // one could end the program between two looks.
    Stage("standin_later.dll");
    ASSERT_TRUE(run->Start());
    run->Press(IDC_SETUP_UNINSTALL);
    HWND ask = run->WaitDialog(nullptr);
    ASSERT_NE(nullptr, ask);
    harness::ClickCenter(GetDlgItem(ask, IDOK));
    EXPECT_TRUE(harness::WaitFor([&] { return run->Offered() == "C"; }, 3000)) << run->Offered();
    ASSERT_TRUE(run->WaitExit());
    auto log = run->Log();
    EXPECT_TRUE(LogInOrder(log, {"StartSetup lpproc ", "OnDllEnd  ", "KYINSTALL_MESSAGE: Run me.", "DelMe  "}));
    EXPECT_EQ(Script("UnInstall.xml") + "|1|1", harness::ReadFile(kEngineCall));
}

TEST_F(TaskRun, MissingEngineIsReported)
{
    Stage(nullptr);
    InstallAccepted();
    HWND box = run->WaitDialog("KyInstall");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("LoadLibrary Fail: " + run->Dir() + "Worklane.dll", harness::MessageBoxText(box));
    harness::ClickCenter(GetDlgItem(box, IDOK));
    harness::PumpFor(500);
    // The message alone does not end the program; the user still closes it, and the exit sequence
    // then runs as usual.
    EXPECT_TRUE(run->Proc().Running());
    EXPECT_EQ(-1, FindMessage(run->Log(), "StartSetup lpproc "));
    run->Press(IDC_SETUP_CLOSE);
    ASSERT_TRUE(run->WaitExit());
    EXPECT_NE(-1, FindMessage(run->Log(), "KYINSTALL_MESSAGE: Run me."));
}

TEST_F(TaskRun, EngineWithoutEntryPointDoesNothing)
{
    Stage("standin_noexport.dll");
    InstallAccepted();
    // A notice shown by mistake gets time to appear, so the short wait that follows is enough.
    harness::PumpFor(1500);
    EXPECT_EQ(nullptr, run->WaitDialog(nullptr, 200));
    EXPECT_EQ(-1, FindMessage(run->Log(), "StartSetup lpproc "));
    run->Press(IDC_SETUP_CLOSE);
    ASSERT_TRUE(run->WaitExit());
    EXPECT_NE(-1, FindMessage(run->Log(), "KYINSTALL_MESSAGE: Run me."));
}

TEST_F(TaskRun, MissingScriptReleasesTheEngine)
{
    Stage("standin_now.dll");
    // Has to come after Stage, which writes any script that is missing.
    DeleteFileA(Script("Install.xml").c_str());
    InstallAccepted();
    EXPECT_TRUE(harness::WaitFor([&] { return run->Offered() == "C"; }, 5000));
    // Released: a loaded library could not be deleted.
    EXPECT_TRUE(harness::WaitFor([&] { return DeleteFileA((run->Dir() + "Worklane.dll").c_str()) != 0; }, 3000));
    EXPECT_FALSE(harness::FileExists(kEngineCall));
    run->Press(IDC_SETUP_CLOSE);
    ASSERT_TRUE(run->WaitExit());
}

// ---- the self-removal step ---------------------------------------------------

TEST_F(TaskRun, SelfRemovalStartsRundll32)
{
    struct Case { const char* label; std::string dir; };
    const Case cases[] = {
        {"plain folder", "selfremove"},
        {"folder with spaces", "self remove here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Stage("standin_now.dll", c.dir);
        // The absence of this file is what lets the self-removal step go past its first check.
        DeleteFileA(Script("UnInstall.xml").c_str());
        ASSERT_TRUE(run->Start());
        run->Press(IDC_SETUP_CLOSE);
        ASSERT_TRUE(run->WaitExit());
        auto log = run->Log();
        char windows[MAX_PATH];
        GetWindowsDirectoryA(windows, MAX_PATH);
        std::string runner = std::string(windows) + "\\rundll32.exe";
        // The expected runner is the copy in the Windows folder if there is one, otherwise the one
        // in the system folder.
        if (!harness::FileExists(runner)) {
            GetSystemDirectoryA(windows, MAX_PATH);
            runner = std::string(windows) + "\\rundll32.exe";
        }
        // The entry is named by its 32-bit stdcall decoration: four arguments of four bytes make
        // @16. The program's path stays unquoted even when the folder has spaces.
        std::string line = runner + " sweepkit.dll,_Sweepkit@16 " + run->Exe();
        EXPECT_TRUE(LogInOrder(log, {"KYINSTALL_MESSAGE: Run me.", "DelMe  ", Script("UnInstall.xml"),
                                  run->Dir() + "Worklane.dll Deleted", line, "DelMe ... "}));
        EXPECT_EQ("DelMe ... ", log.back());
        EXPECT_FALSE(harness::FileExists(run->Dir() + "Worklane.dll"));
        // rundll32 is a process of its own and may write its record after the program has ended.
        ASSERT_TRUE(harness::WaitFor([] { return harness::FileExists(kSweepkitCall); }, 10000));
        // The file exists from the moment it is opened, so its text gets a little longer to
        // arrive.
        harness::PumpFor(200);
        EXPECT_EQ(run->Exe(), harness::ReadFile(kSweepkitCall));
    }
}

// In a drive's root the program's folder without its backslash is "K:",
// the drive's current directory: started from K:\sub, that is where the
// library is looked for, not found, and named by its quoted full path.
TEST_F(TaskRun, SelfRemovalFromADriveRoot)
{
    harness::RemoveTree("K:\\");
    harness::CopyTree(harness::DistDir(), "K:\\");
    // The program leaves its log only where a Log folder exists.
    CreateDirectoryA("K:\\Log", nullptr);
    DeleteFileA("K:\\UnInstall.xml");
    ASSERT_TRUE(CopyFileA(StandIn("standin_sweepkit.dll").c_str(), "K:\\Sweepkit.dll", FALSE));
    ASSERT_TRUE(CopyFileA(StandIn("standin_now.dll").c_str(), "K:\\Worklane.dll", FALSE));
    DeleteFileA(kSweepkitCall.c_str());
    harness::Process p;
    CreateDirectoryA("K:\\sub", nullptr);
    ASSERT_TRUE(p.Start("K:\\KyInstall.exe", "", "K:\\sub"));
    HWND main = p.WaitWindow("Corvalene Setup", 15000);
    ASSERT_NE(nullptr, main);
    harness::CloseShellFolderWindows();
    // Posts the message a button sends its parent when clicked: the id in the low word, BN_CLICKED
    // in the high word and the button's handle in lParam.
    PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_SETUP_CLOSE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(main, IDC_SETUP_CLOSE)));
    ASSERT_TRUE(p.WaitExit(15000));
    auto log = harness::LogMessages("K:\\Log\\KyInstall.log");
    int at = FindMessage(log, "K:\\Worklane.dll Deleted");
    // FindMessage gives -1 for a missing text. Both bounds are checked before the message after it
    // is read, which has to be the command line.
    ASSERT_GE(at, 0);
    ASSERT_LT(static_cast<size_t>(at + 1), log.size());
    // Compares only the part after the runner's path, which may be in either system location.
    EXPECT_NE(std::string::npos, log[at + 1].find(" \"K:\\sweepkit.dll\",_Sweepkit@16 K:\\KyInstall.exe"))
        << log[at + 1];
    EXPECT_TRUE(harness::WaitFor([] { return harness::FileExists(kSweepkitCall); }, 10000));
    harness::RemoveTree("K:\\");
}

TEST_F(TaskRun, SelfRemovalFailures)
{
    // No self-removal library: the user is told, and the program ends.
    Stage("standin_now.dll");
    DeleteFileA(Script("UnInstall.xml").c_str());
    DeleteFileA((run->Dir() + "Sweepkit.dll").c_str());
    ASSERT_TRUE(run->Start());
    run->Press(IDC_SETUP_CLOSE);
    HWND box = run->WaitDialog("KyInstall");
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(run->Dir() + "Sweepkit.dll not find", harness::MessageBoxText(box));
    harness::ClickCenter(GetDlgItem(box, IDOK));
    ASSERT_TRUE(run->WaitExit());
    // The engine library is deleted before the self-removal library is looked for, so this is the
    // last message.
    EXPECT_EQ(run->Dir() + "Worklane.dll Deleted", run->Log().back());

    // An engine library that cannot be deleted stops the step.
    Stage("standin_now.dll");
    DeleteFileA(Script("UnInstall.xml").c_str());
    // The handle does not share deletion, so DeleteFileA fails on the library while it is open. It
    // must stay open until the program has ended.
    HANDLE held = CreateFileA((run->Dir() + "Worklane.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    ASSERT_TRUE(run->Start());
    run->Press(IDC_SETUP_CLOSE);
    ASSERT_TRUE(run->WaitExit());
    CloseHandle(held);
    auto log = run->Log();
    EXPECT_TRUE(LogInOrder(log, {"DelMe  ", Script("UnInstall.xml"), "DelMe ... "}));
    EXPECT_EQ(-1, FindMessage(log, run->Dir() + "Worklane.dll Deleted"));
}

// ---- the uninstaller copy ----------------------------------------------------

TEST_F(TaskRun, UninstallerCopyInTheTemporaryFolder)
{
    Stage("standin_now.dll", "with uninstaller");
    ASSERT_TRUE(CopyFileA(StandIn("standin_uninstaller.exe").c_str(), (TempDir() + "KyUnInstall.exe").c_str(),
                          FALSE));
    ASSERT_TRUE(run->Start());
    run->Press(IDC_SETUP_CLOSE);
    ASSERT_TRUE(run->WaitExit());
    ASSERT_TRUE(harness::WaitFor([] { return harness::FileExists(kUninstallerCall); }, 10000));
    harness::PumpFor(200);
    EXPECT_EQ(-1, FindMessage(run->Log(), "Uninstaller copy not started: " + TempDir() + "KyUnInstall.exe: "));
    std::string call = harness::ReadFile(kUninstallerCall);
    std::string params = run->Dir().substr(0, run->Dir().size() - 1);
    std::string temp = TempDir().substr(0, TempDir().size() - 1);
    size_t nl = call.find('\n');
    ASSERT_NE(std::string::npos, nl);
    std::string cmd = call.substr(0, nl), cwd = call.substr(nl + 1);
    EXPECT_EQ(" " + params, cmd.substr(cmd.size() - params.size() - 1)) << cmd;
    EXPECT_EQ(temp + "\n", cwd);
    DeleteFileA((TempDir() + "KyUnInstall.exe").c_str());

    // A folder of that name is no program: the shell is not asked to open
    // it, and the log says so.
    Stage("standin_now.dll");
    CreateDirectoryA((TempDir() + "KyUnInstall.exe").c_str(), nullptr);
    ASSERT_TRUE(run->Start());
    run->Press(IDC_SETUP_CLOSE);
    ASSERT_TRUE(run->WaitExit());
    EXPECT_TRUE(LogInOrder(run->Log(), {"Uninstaller copy not started: " + TempDir() +
                                            "KyUnInstall.exe: a folder, not a program",
                                        "KYINSTALL_MESSAGE: Run me.", "DelMe  "}));
    RemoveDirectoryA((TempDir() + "KyUnInstall.exe").c_str());
}

// The product's own uninstaller copy, placed by the real engine from a
// script, is started by the exit sequence of the same run.
TEST_F(TaskRun, UninstallerCopyPlacedByTheScriptIsStarted)
{
    Stage(nullptr);
    run.reset(new SetupRun("own-uninstaller"));
    const std::string copy = TempDir() + "KyUnInstall.exe";
    ASSERT_TRUE(CopyFileA(StandIn("standin_uninstaller.exe").c_str(), (run->Dir() + "uninstaller.exe").c_str(),
                          FALSE));
    // The stand-in is no file of the distribution: the staged manifest,
    // which would call it a damaged medium, goes.
    DeleteFileA((run->Dir() + "Setup.manifest").c_str());
    harness::WriteFile(run->Dir() + "Install.xml",
                       "<script product=\"Corvalene\" installdir=\"{temp}\\ky-own-uninstaller\">\n"
                       "  <copy from=\"uninstaller.exe\" to=\"{temp}\\KyUnInstall.exe\"/>\n"
                       "</script>\n");
    WatchedRun r = run->RunWatched("/quiet /install");
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(0u, r.exitCode) << Join(run->Log());
    EXPECT_TRUE(harness::WaitFor([] { return harness::FileExists(kUninstallerCall); }, 10000)) << Join(run->Log());
    EXPECT_EQ(-1, FindMessage(run->Log(), "Uninstaller copy not started: " + copy + ": ")) << Join(run->Log());
    harness::PumpFor(300);
    EXPECT_TRUE(DeleteFileA(copy.c_str()));
}

// The Unix name of a Windows path, through Wine's own kernel32 export.
std::string UnixName(const std::string& path)
{
    using ToUnix = char*(CDECL*)(LPCWSTR);
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    std::wstring wide(path.begin(), path.end());
    char* unix = toUnix ? toUnix(wide.c_str()) : nullptr;
    if (!unix)
        return std::string();
    std::string name = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return name;
}

// Runs a Unix command (Wine starts Unix programs but gives no handle to
// wait on: the command leaves a flag file when it is done).
bool RunUnix(const std::string& command)
{
    const std::string flag = "C:\\kytest\\unix-command.done";
    DeleteFileA(flag.c_str());
    std::string line = "/bin/sh -c \"" + command + "; touch '" + UnixName(flag) + "'\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    if (pi.hProcess)
        CloseHandle(pi.hProcess);
    if (pi.hThread)
        CloseHandle(pi.hThread);
    bool done = harness::WaitFor([&] { return harness::FileExists(flag); }, 10000);
    DeleteFileA(flag.c_str());
    return done;
}

// A program another user could have placed in the temporary folder is not
// started: one that anyone may write, and one of another owner (under Wine
// the Unix owner and mode stand for them). The log says why, and the exit
// sequence goes on.
TEST_F(TaskRun, PlantedUninstallerCopyIsNotStarted)
{
    struct Case {
        const char* what;
        const char* unixCommand;  // %s: the copy's Unix path
    };
    const Case cases[] = {
        {"anyone may write it", "chmod 666 '%s'"},
        {"another user owns it", "chown 65534 '%s'"},
    };
    const std::string copy = TempDir() + "KyUnInstall.exe";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage("standin_now.dll");
        ASSERT_TRUE(CopyFileA(StandIn("standin_uninstaller.exe").c_str(), copy.c_str(), FALSE));
        const std::string unixCopy = UnixName(copy);
        ASSERT_FALSE(unixCopy.empty());
        char command[MAX_PATH * 2];
        ASSERT_LT(snprintf(command, sizeof command, c.unixCommand, unixCopy.c_str()), static_cast<int>(sizeof command));
        ASSERT_TRUE(RunUnix(command));
        ASSERT_TRUE(run->Start());
        run->Press(IDC_SETUP_CLOSE);
        ASSERT_TRUE(run->WaitExit());
        harness::PumpFor(1000);
        EXPECT_FALSE(harness::FileExists(kUninstallerCall)) << "the planted copy ran";
        EXPECT_TRUE(LogInOrder(run->Log(), {"Uninstaller copy not started: " + copy +
                                                ": others than the administrators may change it",
                                            "KYINSTALL_MESSAGE: Run me.", "DelMe  "}))
            << Join(run->Log());
        EXPECT_TRUE(DeleteFileA(copy.c_str()));
    }
}

}  // namespace
