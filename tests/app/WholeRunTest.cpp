// A run always ends whole, with the real engine under the real front end:
// Close and its keys during a run ask the engine's stop question (Yes:
// the machine as before, then the exit sequence; No: the run ends well);
// a second command is refused with the first run untouched; a shutdown
// is held while the engine works; a forged completion notice changes
// nothing; and an uninstall from the distribution leaves no file of the
// installed copy behind.
#include "tests/app/SetupRun.h"
#include "engine/Worklane.h"
#include "tests/engine/TestFiles.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>

using enginetest::KeySnapshot;
using enginetest::ShellFolder;
using enginetest::Snapshot;
using harness::FindMessage;

namespace {

const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvalene";
// Where the workloads' sources lie, beside the staged distributions, so
// that each case stages only the distribution itself.
const std::string kSources = "C:\\kytest\\wholerun-src\\";
constexpr int kManyFiles = 8000;
// Sparse: made at once, read at once; the copy writes every byte.
constexpr LONGLONG kLargeBytes = 1536LL * 1024 * 1024;
constexpr UINT WM_QUIET_START = WM_APP + 16;

std::string InstallDir() { return enginetest::ProgramFilesFolder() + "\\kytest-whole"; }
std::string JournalPath() { return ShellFolder(CSIDL_COMMON_APPDATA) + "\\Worklane\\run.journal"; }

enum class Workload { Large, Many };

// A script that changes the registry and the Start menu first and then
// copies for a long time, so that a stop in the copy has all of it to
// undo.
std::string LongScript(Workload load)
{
    const std::string what = load == Workload::Large ? "big.bin" : "many";
    return "<script product=\"Corvalene\" installdir=\"{programfiles}\\kytest-whole\">\n"
           "  <regset key=\"HKLM\\SOFTWARE\\tamboril\" name=\"Version\" value=\"1.0.0\"/>\n"
           "  <regset key=\"HKLM\\SOFTWARE\\tamboril\" name=\"SetupPath\" value=\"{installdir}\"/>\n"
           "  <regset key=\"HKLM\\" + std::string(kUninstallKey) + "\" name=\"DisplayName\" value=\"Corvalene\"/>\n"
           "  <shortcut path=\"{commonprograms}\\kytest-whole.lnk\" target=\"{installdir}\\" + what + "\"/>\n"
           "  <mkdir path=\"{installdir}\"/>\n"
           "  <copy from=\"..\\wholerun-src\\" + what + "\" to=\"{installdir}\\" + what + "\"/>\n"
           "</script>\n";
}

void MakeSources()
{
    if (harness::FileExists(kSources + "many\\f" + std::to_string(kManyFiles - 1) + ".txt") &&
        harness::FileExists(kSources + "big.bin"))
        return;
    harness::RemoveTree(kSources);
    CreateDirectoryA("C:\\kytest", nullptr);
    CreateDirectoryA(kSources.c_str(), nullptr);
    CreateDirectoryA((kSources + "many").c_str(), nullptr);
    for (int i = 0; i < kManyFiles; ++i)
        harness::WriteFile(kSources + "many\\f" + std::to_string(i) + ".txt", std::string(512, 'a' + i % 26));
    HANDLE big = CreateFileA((kSources + "big.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, big);
    LARGE_INTEGER size;
    size.QuadPart = kLargeBytes;
    EXPECT_TRUE(SetFilePointerEx(big, size, nullptr, FILE_BEGIN) && SetEndOfFile(big));
    CloseHandle(big);
}

// What the long script touches: the install folder, the two keys, the
// Start menu, and the engine's journal.
std::string MachineState()
{
    std::vector<std::string> lines = Snapshot(InstallDir());
    for (const std::string& l : KeySnapshot(HKEY_LOCAL_MACHINE, "SOFTWARE\\tamboril"))
        lines.push_back("tamboril " + l);
    for (const std::string& l : KeySnapshot(HKEY_LOCAL_MACHINE, kUninstallKey))
        lines.push_back("uninstall " + l);
    for (const std::string& l : Snapshot(ShellFolder(CSIDL_COMMON_PROGRAMS)))
        lines.push_back("start menu " + l);
    lines.push_back(harness::FileExists(JournalPath()) ? "journal left" : "no journal");
    return Join(lines);
}

// The copy is under way: for the large file once its copy has begun, for
// the many once some have arrived.
bool CopyUnderWay(Workload load)
{
    if (load == Workload::Large)
        return harness::FileExists(InstallDir() + "\\big.bin");
    return harness::FileExists(InstallDir() + "\\many\\f50.txt");
}

bool CopyComplete(Workload load)
{
    if (load == Workload::Many)
        return Snapshot(InstallDir() + "\\many").size() == static_cast<size_t>(kManyFiles);
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    return GetFileAttributesExA((InstallDir() + "\\big.bin").c_str(), GetFileExInfoStandard, &data) &&
           (static_cast<LONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow) == kLargeBytes;
}

class WholeRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeSources();
        Clean();
    }
    void TearDown() override { Clean(); }
    void Clean()
    {
        harness::RemoveTree(InstallDir());
        harness::RemoveTree(enginetest::ProgramFilesFolder() + "\\Corvalene");
        harness::SetProductValues(nullptr, nullptr);
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey);
        DeleteFileA((ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\kytest-whole.lnk").c_str());
        DeleteFileA((ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Corvalene.lnk").c_str());
    }

    // Starts Install with the license accepted, the script being script.
    void StartInstall(SetupRun& run, const std::string& script)
    {
        harness::WriteFile(run.Dir() + "Install.xml", script);
        ASSERT_TRUE(run.Start());
        run.Press(IDC_SETUP_INSTALL);
        HWND lic = run.WaitDialog("License Agreement");
        ASSERT_NE(nullptr, lic);
        harness::ClickCenter(GetDlgItem(lic, IDC_LICENSE_AGREE));
    }
};

// A message box of the program whose text holds part, or null.
HWND FindBox(const SetupRun& run, const char* part)
{
    for (HWND h : const_cast<SetupRun&>(run).Proc().Windows("#32770"))
        if (h != run.Window() && harness::MessageBoxText(h).find(part) != std::string::npos)
            return h;
    return nullptr;
}

HWND ProgressWindowOf(SetupRun& run)
{
    auto found = run.Proc().Windows("WorklaneProgress");
    return found.empty() ? nullptr : found.front();
}

// Presses a button of a box with real input; made again as a message when
// Wine lost the click.
void Answer(HWND box, int id)
{
    harness::PumpFor(300);
    harness::ClickCenter(GetDlgItem(box, id));
    if (!harness::WaitFor([&] { return !IsWindow(box); }, 2000))
        SendMessageA(GetDlgItem(box, id), BM_CLICK, 0, 0);
}

enum class Trigger { Close, Escape, AltF4, Enter };

void Press(Trigger trigger, const SetupRun& run)
{
    HWND main = run.Window();
    switch (trigger) {
    case Trigger::Close:
        run.Press(IDC_SETUP_CLOSE);
        break;
    case Trigger::Escape:
        harness::Focus(main);
        harness::Key("Escape");
        break;
    case Trigger::AltF4:
        harness::Focus(main);
        harness::Key("alt+F4");
        break;
    case Trigger::Enter:
        // The focus on a command button (only Close is left during an
        // install), then the key.
        PostMessageA(main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(run.Button(IDC_SETUP_CLOSE)), TRUE);
        harness::PumpFor(200);
        harness::Focus(main);
        harness::Key("Return");
        break;
    }
}

// The same request as the main window gets it, for when Wine lost the
// real input.
void Request(Trigger trigger, const SetupRun& run)
{
    HWND main = run.Window();
    switch (trigger) {
    case Trigger::Close:
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_SETUP_CLOSE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(run.Button(IDC_SETUP_CLOSE)));
        break;
    case Trigger::Escape:
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        break;
    case Trigger::AltF4:
        PostMessageA(main, WM_CLOSE, 0, 0);
        break;
    case Trigger::Enter:
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        break;
    }
}

// Each way of closing the main window during a long copy brings the
// engine's stop question while the run goes on. Yes: the process ends,
// without the success notice, through the exit sequence, with the machine
// as before and no journal left (the process ended after the engine had
// undone the run). No: the run ends well, and the success notice follows.
TEST_F(WholeRun, CloseDuringARunAsksTheEngine)
{
    struct Case {
        const char* what;
        Trigger trigger;
        Workload load;
        int answer;
    };
    const Case cases[] = {
        {"Close, Yes, one large file", Trigger::Close, Workload::Large, IDYES},
        {"Close, Yes, many files", Trigger::Close, Workload::Many, IDYES},
        {"Esc, Yes, one large file", Trigger::Escape, Workload::Large, IDYES},
        {"Esc, Yes, many files", Trigger::Escape, Workload::Many, IDYES},
        {"Alt+F4, Yes, one large file", Trigger::AltF4, Workload::Large, IDYES},
        {"Alt+F4, Yes, many files", Trigger::AltF4, Workload::Many, IDYES},
        {"Enter, Yes, one large file", Trigger::Enter, Workload::Large, IDYES},
        {"Enter, Yes, many files", Trigger::Enter, Workload::Many, IDYES},
        {"Close, No, one large file", Trigger::Close, Workload::Large, IDNO},
        {"Enter, No, many files", Trigger::Enter, Workload::Many, IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clean();
        const std::string before = MachineState();
        SetupRun run("wholerun");
        StartInstall(run, LongScript(c.load));
        ASSERT_TRUE(harness::WaitFor([&] { return CopyUnderWay(c.load); }, 20000)) << "the copy never began";
        HWND question = nullptr;
        int presses = 0;
        for (; presses < 3 && !question; ++presses) {
            if (presses == 0)
                Press(c.trigger, run);
            else
                Request(c.trigger, run);
            harness::WaitFor([&] { return (question = FindBox(run, "stop the setup")) != nullptr; }, 2000);
        }
        ASSERT_NE(nullptr, question) << "no stop question";
        std::printf("%s: %s\n", c.what, presses == 1 ? "real input" : "real input lost, made again as a message");
        EXPECT_EQ(ProgressWindowOf(run), GetWindow(question, GW_OWNER)) << "asked by the progress window";
        EXPECT_TRUE(run.Proc().Running());
        EXPECT_FALSE(CopyComplete(c.load)) << "the copy was over before the question: make it longer";
        Answer(question, c.answer);

        if (c.answer == IDYES) {
            ASSERT_TRUE(run.WaitExit(60000)) << "the program did not end";
            EXPECT_EQ(before, MachineState());
        } else {
            HWND notice = run.WaitDialog(nullptr, 60000);
            ASSERT_NE(nullptr, notice) << "no success notice";
            EXPECT_EQ(nullptr, ProgressWindowOf(run));
            EXPECT_TRUE(CopyComplete(c.load));
            EXPECT_EQ("1.0.0", harness::RegGetString(HKEY_LOCAL_MACHINE, harness::kProductKey, "Version"));
            Answer(notice, IDOK);
            ASSERT_TRUE(run.WaitExit(20000));
        }
        auto log = run.Log();
        EXPECT_TRUE(LogInOrder(log, {"StartSetup lpproc ", "Close during a run: the task engine asks whether to stop it",
                                     "OnDllEnd  ", "KYINSTALL_MESSAGE: Run me.", "DelMe  "}))
            << Join(log);
        EXPECT_EQ(-1, FindMessage(log, "Ignored a completion notice: no run is in progress")) << Join(log);
    }
}

// Uninstall pressed during a repair: the engine refuses it with its
// message box, the repair goes on to its end and its success notice.
TEST_F(WholeRun, SecondCommandIsRefusedAndTheFirstRunGoesOn)
{
    harness::SetProductValues("1.0.0", nullptr);
    SetupRun run("wholerun");
    harness::WriteFile(run.Dir() + "repair.xml", LongScript(Workload::Many));
    ASSERT_TRUE(run.Start());
    ASSERT_EQ("IRUC", run.Offered());
    run.Press(IDC_SETUP_REPAIR);
    HWND ask = run.WaitDialog(nullptr);
    ASSERT_NE(nullptr, ask);
    Answer(ask, IDOK);
    ASSERT_TRUE(harness::WaitFor([&] { return CopyUnderWay(Workload::Many); }, 20000));

    run.Press(IDC_SETUP_UNINSTALL);
    HWND second = run.WaitDialog(nullptr);
    ASSERT_NE(nullptr, second) << "no question for the second command";
    Answer(second, IDOK);
    HWND busy = nullptr;
    ASSERT_TRUE(harness::WaitFor([&] { return (busy = FindBox(run, "Another setup is already running")) != nullptr; },
                                 10000));
    EXPECT_FALSE(CopyComplete(Workload::Many)) << "the repair was over before the refusal: make it longer";
    Answer(busy, IDOK);
    harness::PumpFor(500);
    EXPECT_TRUE(run.Proc().Running()) << "the refusal ended the program";
    EXPECT_NE(nullptr, ProgressWindowOf(run)) << "the refusal ended the first run";

    HWND notice = nullptr;
    ASSERT_TRUE(harness::WaitFor([&] {
        for (HWND h : run.Proc().Windows("#32770"))
            if (h != run.Window() && harness::MessageBoxText(h).empty() && !ProgressWindowOf(run))
                notice = h;
        return notice != nullptr;
    }, 60000)) << "no success notice";
    EXPECT_TRUE(CopyComplete(Workload::Many));
    Answer(notice, IDOK);
    ASSERT_TRUE(run.WaitExit(20000));
    auto log = run.Log();
    EXPECT_TRUE(LogInOrder(log, {"StartSetup lpproc ", "StartSetup lpproc ",
                                 "Ignored a completion notice: the task engine refused a second run while the first "
                                 "works",
                                 "OnDllEnd  ", "KYINSTALL_MESSAGE: Run me."}))
        << Join(log);
    EXPECT_EQ(1, std::count(log.begin(), log.end(), std::string("OnDllEnd  ")));
    EXPECT_TRUE(CopyComplete(Workload::Many));
    EXPECT_FALSE(harness::FileExists(JournalPath()));
}

LRESULT Ask(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR answer = 0xDEAD;
    if (!SendMessageTimeoutA(window, msg, wParam, lParam, SMTO_NORMAL, 5000, &answer))
        return 0xDEAD;
    return static_cast<LRESULT>(answer);
}

// By hand: a notice with no run changes nothing. During the run a
// shutdown is refused by both windows, the engine's says why, and a
// forged notice changes nothing either: the run ends whole, announced as
// a success. Once the engine has ended the shutdown is accepted.
TEST_F(WholeRun, ShutdownHeldAndForgedNoticesIgnored)
{
    SetupRun run("wholerun");
    harness::WriteFile(run.Dir() + "Install.xml", LongScript(Workload::Many));
    ASSERT_TRUE(run.Start());
    HWND main = run.Window();
    EXPECT_EQ(TRUE, Ask(main, WM_QUERYENDSESSION, 0, 0)) << "no run: the session may end";
    PostMessageA(main, WM_TASK_DONE, 0, 0);
    harness::PumpFor(700);
    ASSERT_TRUE(run.Proc().Running()) << "a notice with no run ended the program";

    run.Press(IDC_SETUP_INSTALL);
    HWND lic = run.WaitDialog("License Agreement");
    ASSERT_NE(nullptr, lic);
    harness::ClickCenter(GetDlgItem(lic, IDC_LICENSE_AGREE));
    ASSERT_TRUE(harness::WaitFor([&] { return CopyUnderWay(Workload::Many); }, 20000));
    HWND progress = ProgressWindowOf(run);
    ASSERT_NE(nullptr, progress);
    EXPECT_EQ(FALSE, Ask(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
    EXPECT_EQ(FALSE, Ask(progress, WM_QUERYENDSESSION, 0, 0));
    HWND item = nullptr;
    std::string shown;
    EXPECT_TRUE(harness::WaitFor([&] {
        for (HWND h = GetWindow(progress, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
            if (harness::WindowText(h).find("Windows is waiting") != std::string::npos)
                item = h;
        return item != nullptr;
    }, 3000)) << "the progress window does not say why";
    PostMessageA(main, WM_TASK_DONE, kTaskFailed, 0);
    harness::PumpFor(1000);
    ASSERT_TRUE(run.Proc().Running()) << "a forged notice ended the program";
    EXPECT_TRUE(IsWindow(progress)) << "a forged notice ended the run";
    EXPECT_FALSE(CopyComplete(Workload::Many)) << "the run was over before the forged notice: make it longer";

    HWND notice = run.WaitDialog(nullptr, 60000);
    ASSERT_NE(nullptr, notice) << "no success notice";
    EXPECT_EQ(TRUE, Ask(main, WM_QUERYENDSESSION, 0, 0)) << "the engine has ended: the session may end";
    EXPECT_TRUE(CopyComplete(Workload::Many));
    Answer(notice, IDOK);
    ASSERT_TRUE(run.WaitExit(20000));
    auto log = run.Log();
    EXPECT_TRUE(LogInOrder(log, {"Ignored a completion notice: no run is in progress", "StartSetup lpproc ",
                                 "Held a shutdown or log-off: the task engine works",
                                 "Ignored a completion notice for now: the task engine still works", "OnDllEnd  ",
                                 "KYINSTALL_MESSAGE: Run me."}))
        << Join(log);
    EXPECT_EQ(1, std::count(log.begin(), log.end(), std::string("OnDllEnd  ")));
}

// WM_QUIT ends the main window's modal run at once, whatever it was
// doing: the process then waits for the engine, which finishes the run,
// and ends only after it.
TEST_F(WholeRun, QuitDuringARunWaitsForTheEngine)
{
    SetupRun run("wholerun");
    harness::WriteFile(run.Dir() + "Install.xml", LongScript(Workload::Large));
    ASSERT_TRUE(run.Start());
    run.Press(IDC_SETUP_INSTALL);
    HWND lic = run.WaitDialog("License Agreement");
    ASSERT_NE(nullptr, lic);
    harness::ClickCenter(GetDlgItem(lic, IDC_LICENSE_AGREE));
    ASSERT_TRUE(harness::WaitFor([&] { return CopyUnderWay(Workload::Large); }, 20000));
    ASSERT_TRUE(PostThreadMessageA(GetWindowThreadProcessId(run.Window(), nullptr), WM_QUIT, 0, 0));
    ASSERT_TRUE(harness::WaitFor([&] { return !IsWindow(run.Window()); }, 10000)) << "the window stayed";
    EXPECT_TRUE(run.Proc().Running()) << "the process ended under the engine";
    EXPECT_FALSE(CopyComplete(Workload::Large)) << "the copy was over before the quit: make it longer";
    ASSERT_TRUE(run.WaitExit(60000));
    EXPECT_TRUE(CopyComplete(Workload::Large));
    EXPECT_FALSE(harness::FileExists(JournalPath()));
    EXPECT_EQ("1.0.0", harness::RegGetString(HKEY_LOCAL_MACHINE, harness::kProductKey, "Version"));
    auto log = run.Log();
    EXPECT_TRUE(LogInOrder(log, {"StartSetup lpproc ", "Exit: waiting for the task engine to end (at most 120 s)",
                                 "Exit: the task engine has ended"}))
        << Join(log);
    EXPECT_EQ(-1, FindMessage(log, "OnDllEnd  ")) << Join(log);
}

// A session that ends by force ends the process as a kill does: the next
// run, whatever its script, first undoes what the ended one had done.
TEST_F(WholeRun, ForcedEndIsUndoneByTheNextRun)
{
    const std::string before = MachineState();
    SetupRun run("wholerun");
    harness::WriteFile(run.Dir() + "Install.xml", LongScript(Workload::Many));
    ASSERT_TRUE(run.Proc().Start(run.Exe(), "/quiet /install"));
    ASSERT_TRUE(harness::WaitFor([&] { return CopyUnderWay(Workload::Many); }, 20000));
    run.Proc().Kill();
    ASSERT_TRUE(harness::FileExists(JournalPath())) << "the ended run left no journal to undo";
    ASSERT_NE(before, MachineState());

    SetupRun next("wholerun-next");
    harness::WriteFile(next.Dir() + "Install.xml",
                       "<script product=\"Corvalene\"><mkdir path=\"{temp}\\kytest-next\"/></script>");
    WatchedRun r = next.RunWatched("/quiet /install");
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(0u, r.exitCode);
    EXPECT_EQ(before, MachineState());
    harness::RemoveTree(enginetest::TempFolder() + "\\kytest-next");
}

// Quietly: a second start request and a forged notice posted to the
// hidden window while the run works change nothing; the run ends whole
// with 0.
TEST_F(WholeRun, QuietRunIgnoresForgedRequests)
{
    SetupRun run("wholerun");
    harness::WriteFile(run.Dir() + "Install.xml", LongScript(Workload::Many));
    ASSERT_TRUE(run.Proc().Start(run.Exe(), "/quiet /install"));
    ASSERT_TRUE(harness::WaitFor([&] { return CopyUnderWay(Workload::Many); }, 20000));
    HWND hidden = nullptr;
    for (HWND h = nullptr; (h = FindWindowExA(nullptr, h, nullptr, "Corvalene Setup")) != nullptr;) {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        if (pid == run.Proc().Pid())
            hidden = h;
    }
    ASSERT_NE(nullptr, hidden);
    PostMessageA(hidden, WM_QUIET_START, 0, 0);
    PostMessageA(hidden, WM_TASK_DONE, kTaskDone, 0);
    harness::PumpFor(1000);
    EXPECT_TRUE(run.Proc().Running()) << "a forged notice ended the quiet run";
    EXPECT_FALSE(CopyComplete(Workload::Many)) << "the run was over before the forged notice: make it longer";
    ASSERT_TRUE(run.WaitExit(60000));
    EXPECT_EQ(0u, run.Proc().ExitCode());
    EXPECT_TRUE(CopyComplete(Workload::Many));
    auto log = run.Log();
    EXPECT_TRUE(LogInOrder(log, {"StartSetup lpproc "})) << Join(log);
    EXPECT_NE(-1, FindMessage(log, "Quiet mode: a second start request was ignored")) << Join(log);
    EXPECT_NE(-1, FindMessage(log, "Ignored a completion notice for now: the task engine still works")) << Join(log);
    EXPECT_EQ(1, std::count(log.begin(), log.end(), std::string("Quiet mode: Install")));
    EXPECT_TRUE(LogInOrder(log, {"OnDllEnd  ", "Quiet mode: exit code 0"})) << Join(log);
}

// The sample product installed, then uninstalled from the distribution
// folder, by hand and quietly: no file of the product is left in the
// install folder; a Log folder kept there stays, and without one the
// folder goes.
TEST_F(WholeRun, UninstallFromTheDistributionLeavesNoFile)
{
    const std::string installed = enginetest::ProgramFilesFolder() + "\\Corvalene";
    struct Case {
        const char* what;
        bool quiet;
        bool keepLog;
    };
    const Case cases[] = {
        {"by hand, a Log folder kept", false, true},
        {"quietly, no Log folder", true, false},
        {"quietly, a Log folder kept", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clean();
        SetupRun dist("wholerun-dist");
        WatchedRun install = dist.RunWatched("/quiet /install");
        ASSERT_TRUE(install.ended);
        ASSERT_EQ(0u, install.exitCode);
        ASSERT_TRUE(harness::FileExists(installed + "\\KyInstall.exe"));
        if (c.keepLog)
            CreateDirectoryA((installed + "\\Log").c_str(), nullptr);

        SetupRun again("wholerun-dist", false);
        if (c.quiet) {
            WatchedRun r = again.RunWatched("/quiet /uninstall");
            ASSERT_TRUE(r.ended);
            EXPECT_EQ(0u, r.exitCode);
        } else {
            ASSERT_TRUE(again.Start());
            ASSERT_EQ("IRUC", again.Offered());
            again.Press(IDC_SETUP_UNINSTALL);
            HWND ask = again.WaitDialog(nullptr);
            ASSERT_NE(nullptr, ask);
            Answer(ask, IDOK);
            ASSERT_TRUE(again.WaitExit(30000));
        }
        // Nothing waits to be removed later: the exit code comes after.
        if (c.keepLog)
            EXPECT_EQ(std::vector<std::string>{"Log"}, enginetest::FolderNames(installed)) << Join(Snapshot(installed));
        else
            EXPECT_FALSE(harness::FileExists(installed)) << Join(Snapshot(installed));
        EXPECT_FALSE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, harness::kProductKey));
        EXPECT_FALSE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
        auto log = again.Log();
        EXPECT_TRUE(LogInOrder(log, {"OnDllEnd  ", "Installed copy: " + installed + "\\KyInstall.exe deleted",
                                     "Installed copy: " + installed + "\\Worklane.dll deleted",
                                     "Installed copy: " + installed + "\\Sweepkit.dll deleted",
                                     "KYINSTALL_MESSAGE: Run me."}))
            << Join(log);
        // The distribution keeps its own files.
        for (const char* f : {"KyInstall.exe", "Worklane.dll", "Sweepkit.dll", "UnInstall.xml"})
            EXPECT_TRUE(harness::FileExists(dist.Dir() + f)) << f;
    }
}

}  // namespace
