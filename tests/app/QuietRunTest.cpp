// Quiet runs of the real KyInstall.exe, as a deployment tool starts them,
// with stand-in engines: the exit code read whole from this side, the log,
// and every top-level window of the prefix watched for the whole run.
#include "tests/app/SetupRun.h"

#include <gtest/gtest.h>
#include <memory>

using harness::FindMessage;

namespace {

const std::string kEngineCall = "C:\\kytest\\engine-call.txt";

std::string StandIn(const char* file) { return harness::TestBinDir() + "app\\standins\\" + file; }

// Tests call Stage for each table row, and twice a row when they compare two runs, so nothing one
// run leaves behind may reach the next.
class QuietRun : public ::testing::Test {
protected:
    // A staged distribution with a stand-in engine (none when null), the
    // stand-in self-removal library and the three scripts.
    void Stage(const char* engine, const char* version, bool fromInstalledCopy = false)
    {
        DeleteFileA(kEngineCall.c_str());
        // The new SetupRun stages the folder before the destructor of the old one runs, as reset
        // takes a finished object. The earlier process must therefore have ended before Stage is
        // called again; the tests wait for that.
        run.reset(new SetupRun("quietrun"));
        std::string dir = run->Dir();
        // The program counts as the installed copy when the registered folder is its own. The
        // folder is passed without its closing backslash, so "C:\kytest\quietrun\" becomes
        // "C:\kytest\quietrun". The temporary string lives until the call returns.
        harness::SetProductValues(version, fromInstalledCopy ? dir.substr(0, dir.size() - 1).c_str() : nullptr);
        // Deleted first so that a null engine leaves the folder without the library, which the "no
        // engine" row needs for its LoadLibrary message.
        DeleteFileA((dir + "Worklane.dll").c_str());
        if (engine) {
            // ASSERT_TRUE returns from the function it stands in, so Stage has to stay void.
            ASSERT_TRUE(CopyFileA(StandIn(engine).c_str(), (dir + "Worklane.dll").c_str(), FALSE));
        }
        ASSERT_TRUE(CopyFileA(StandIn("standin_sweepkit.dll").c_str(), (dir + "Sweepkit.dll").c_str(), FALSE));
        for (const char* script : {"Install.xml", "repair.xml", "UnInstall.xml"})
            harness::WriteFile(dir + script, "<script/>");
    }

    // The program is ended first, through the destructor of SetupRun, and only then are the
    // product values cleared, so it does not lose them while running.
    void TearDown() override
    {
        run.reset();
        harness::SetProductValues(nullptr, nullptr);
    }

    // Null until the first Stage; a test has to stage before it touches this.
    std::unique_ptr<SetupRun> run;
};

// The list covers the whole desktop and not just the program's own process, so a window that
// another process opens during the run fails the check too.
void ExpectNoWindow(const WatchedRun& r)
{
    EXPECT_TRUE(r.shown.empty()) << "shown:\n" << Join(r.shown);
}

// Each command by hand and quiet, with the same engine: the quiet run
// writes the same lines (besides its own), hands the engine the same
// script in quiet mode, and leaves the same files.
TEST_F(QuietRun, SameRunAsByHand)
{
    struct Case { const char* args; const char* version; const char* script; int button; };
    const Case cases[] = {
        {"/quiet /install", nullptr, "Install.xml", IDC_SETUP_INSTALL},
        {"/quiet /repair", "1.0.0", "repair.xml", IDC_SETUP_REPAIR},
        {"-Quiet -Uninstall", "1.0.0", "UnInstall.xml", IDC_SETUP_UNINSTALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Stage("standin_later.dll", c.version);
        ASSERT_TRUE(run->Start());
        run->Press(c.button);
        // By hand, Install goes through the license window, while Repair and Uninstall ask a
        // question that PressYes answers.
        if (c.button == IDC_SETUP_INSTALL) {
            HWND lic = run->WaitDialog("License Agreement");
            ASSERT_NE(nullptr, lic);
            harness::ClickCenter(GetDlgItem(lic, IDC_LICENSE_AGREE));
        } else {
            ASSERT_NE(nullptr, run->PressYes());
        }
        // Install and Repair close with a notice that has to be answered before the program exits;
        // Uninstall ends without one.
        if (c.button != IDC_SETUP_UNINSTALL) {
            ASSERT_NE(nullptr, run->PressYes()) << "no success notice";
        }
        ASSERT_TRUE(run->WaitExit());
        EXPECT_EQ(0u, run->Proc().ExitCode());
        // Log and engine call are read now because the next Stage deletes the call record and
        // stages the same folder again.
        std::vector<std::string> byHand = run->Log();
        std::string byHandCall = harness::ReadFile(kEngineCall);

        Stage("standin_later.dll", c.version);
        WatchedRun quiet = run->RunWatched(c.args);
        ASSERT_TRUE(quiet.ended);
        EXPECT_EQ(0u, quiet.exitCode);
        ExpectNoWindow(quiet);
        std::vector<std::string> log = run->Log();
        // Only the quiet log is filtered. Were a "Quiet mode: " or "Engine: " line to turn up in
        // the run by hand, it would show as a difference.
        EXPECT_EQ(Join(byHand), Join(WithoutQuietLines(log)));
        // The two records differ in the middle field alone: 1 by hand, 2 when quiet. Both runs use
        // the same folder name, so the current Dir fits the earlier record as well.
        EXPECT_EQ(run->Dir() + c.script + "|1|1", byHandCall);
        EXPECT_EQ(run->Dir() + c.script + "|2|1", harness::ReadFile(kEngineCall));
        // Needed before front and back, which are undefined on an empty vector.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ("Quiet mode: " + std::string(c.args), log.front());
        EXPECT_EQ("Quiet mode: exit code 0", log.back());
        EXPECT_TRUE(harness::FileExists(run->Dir() + "Worklane.dll"));
    }
}

// Every outcome a deployment tool can meet, with the log lines that say why.
TEST_F(QuietRun, ExitCodes)
{
    const std::string report1 = "Engine: Corvalene Setup", report2 = "Engine: The run stopped at step 2.";
    struct Case {
        const char* label;
        const char* engine;
        const char* version;
        bool fromInstalledCopy;
        const char* args;
        DWORD exitCode;
        std::vector<std::string> lines;  // in this order
        // True also for the busy row: there the engine itself turns the run down, whereas a
        // command that is not offered is refused before the engine is reached.
        bool engineCalled;
        bool scriptThere;
    };
    // The rows follow a run as it gets less far. First the engine is called and its result sets
    // the code (1603, 1602, 1618), then the command is not offered (1605 with nothing installed,
    // otherwise 1603), then the engine cannot be loaded or lacks its entry. Last come command
    // lines that are not understood (1639) and a missing script.
    const Case cases[] = {
        {"failed", "standin_failed.dll", nullptr, false, "/quiet /install", 1603,
         {"Quiet mode: Install", "StartSetup lpproc ", report1, report2, "OnDllEnd  ", "KYINSTALL_MESSAGE: Run me.",
          "Quiet mode: exit code 1603"}, true, true},
        {"an unknown failure code", "standin_now_failed.dll", "1.0.0", false, "/quiet /repair", 1603,
         {"Quiet mode: Repair", "OnDllEnd  ", "Quiet mode: exit code 1603"}, true, true},
        {"cancelled", "standin_cancelled.dll", "1.0.0", false, "/quiet /uninstall", 1602,
         {"Quiet mode: Uninstall", report1, report2, "OnDllEnd  ", "Quiet mode: exit code 1602"}, true, true},
        {"another run working", "standin_busy.dll", nullptr, false, "/quiet /install", 1618,
         {"Quiet mode: Install", report1, report2, "OnDllEnd  ", "Quiet mode: exit code 1618"}, true, true},
        {"repair, nothing installed", "standin_now.dll", nullptr, false, "/quiet /repair", 1605,
         {"strre1", "Quiet mode: Repair is not offered: nothing is installed", "Quiet mode: exit code 1605"}, false, true},
        {"uninstall, nothing installed", "standin_now.dll", nullptr, false, "/quiet /uninstall", 1605,
         {"Quiet mode: Uninstall is not offered: nothing is installed", "Quiet mode: exit code 1605"}, false, true},
        {"repair over an older version", "standin_now.dll", "0.9", false, "/quiet /repair", 1603,
         {"Quiet mode: Repair is not offered: the installed version ranks below this setup's",
          "Quiet mode: exit code 1603"}, false, true},
        {"install from the installed copy", "standin_now.dll", "1.0.0", true, "/quiet /install", 1603,
         {"Quiet mode: Install is not offered: this program is the installed copy", "Quiet mode: exit code 1603"},
         false, true},
        {"repair from the installed copy", "standin_now.dll", "1.0.0", true, "/quiet /repair", 1603,
         {"Quiet mode: Repair is not offered: this program is the installed copy"}, false, true},
        {"no engine", nullptr, nullptr, false, "/quiet /install", 1603,
         {"Quiet mode: Install", "Quiet mode: LoadLibrary Fail: C:\\kytest\\quietrun\\Worklane.dll",
          "Quiet mode: the run did not start (the task engine did not take the script)",
          "Quiet mode: exit code 1603"}, false, true},
        {"an engine without its entry", "standin_noexport.dll", nullptr, false, "/quiet /install", 1603,
         {"Quiet mode: the run did not start (the task engine did not take the script)"}, false, true},
        {"no command", "standin_now.dll", nullptr, false, "/quiet", 1639,
         {"Quiet mode: /quiet", "Quiet mode: /quiet needs one of /install, /repair, /uninstall",
          "Quiet mode: exit code 1639"}, false, true},
        {"two commands", "standin_now.dll", "1.0.0", false, "/quiet /repair /uninstall", 1639,
         {"Quiet mode: conflicting switches \"/repair\" and \"/uninstall\""}, false, true},
        {"an unknown switch", "standin_now.dll", nullptr, false, "/quiet /install /norestart", 1639,
         {"Quiet mode: unknown argument \"/norestart\"", "Quiet mode: exit code 1639"}, false, true},
        {"no script", "standin_now.dll", nullptr, false, "/quiet /install", 1603,
         {"Quiet mode: Install", "Quiet mode: the run did not start (no script)", "Quiet mode: exit code 1603"},
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Stage(c.engine, c.version, c.fromInstalledCopy);
        // Deletes Install.xml alone, so a row with scriptThere false has to use /install. The
        // assert also proves that Stage had written the file.
        if (!c.scriptThere) {
            ASSERT_TRUE(DeleteFileA((run->Dir() + "Install.xml").c_str()));
        }
        WatchedRun r = run->RunWatched(c.args);
        // Comes before the exit code, which says nothing about the outcome while the process is
        // still running.
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(c.exitCode, r.exitCode);
        ExpectNoWindow(r);
        std::vector<std::string> log = run->Log();
        EXPECT_TRUE(LogInOrder(log, c.lines)) << Join(log);
        // FindMessage gives a negative index for no match, so this demands that the text is
        // nowhere in the log, in whichever row.
        EXPECT_EQ(-1, FindMessage(log, "Engine: stray text of another kind"));
        EXPECT_EQ(c.engineCalled, harness::FileExists(kEngineCall));
        // A command line it does not understand does nothing at all.
        if (c.exitCode == 1639) {
            // The three are the command line as given, the reason and the exit code. A fourth line
            // would mean that the program had begun some work.
            EXPECT_EQ(3u, log.size()) << Join(log);
        }
    }
}

// A report longer than the log takes whole keeps its beginning and its
// end, the reason and what was undone, and says what it left out.
TEST_F(QuietRun, LongEngineReportKeepsItsEnd)
{
    Stage("standin_long_report.dll", nullptr);
    WatchedRun r = run->RunWatched("/quiet /install");
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(1603u, r.exitCode);
    std::vector<std::string> log = run->Log();
    EXPECT_TRUE(LogInOrder(log, {"Engine: The setup script could not be carried out.", "Engine: Script: Install.xml",
                                 "Engine: Step 0: copied C:\\kytest\\quietrun\\payload\\file-0.dat",
                                 "Engine: Reason: There is not enough space on the disk. (error 112)",
                                 "Engine: The changes the setup had made were undone.", "OnDllEnd  "}))
        << Join(log);
    size_t kept = 0;
    int cuts = 0;
    for (const std::string& line : log) {
        if (line.rfind("Engine: [... ", 0) == 0 && line.find(" bytes of the report left out here ...]") != std::string::npos)
            ++cuts;
        else if (line.rfind("Engine: ", 0) == 0)
            kept += line.size() - 8;
    }
    EXPECT_EQ(1, cuts) << Join(log);
    EXPECT_LE(kept, 65536u);
    EXPECT_GT(kept, 60000u);
    EXPECT_EQ(-1, FindMessage(log, "Engine: Step 1500: copied C:\\kytest\\quietrun\\payload\\file-1500.dat"));
}

// Without /quiet whatever the command line holds is not looked at: the
// window opens as by a double click, and the log has no line of its own.
TEST_F(QuietRun, WithoutQuietTheCommandLineIsIgnored)
{
    for (const char* args : {"/install", "/uninstall /bogus", "/q /repair"}) {
        SCOPED_TRACE(args);
        // With the same version installed the window offers Install, Repair and Uninstall
        // together, so the four buttons checked below can be expected to show.
        Stage("standin_now.dll", "1.0.0");
        // SetupRun::Start passes no arguments, so the process is started directly. The SetupRun
        // then does not know the main window, which is why it is looked up here.
        ASSERT_TRUE(run->Proc().Start(run->Exe(), args));
        HWND main = run->Proc().WaitWindow("Corvalene Setup", 15000);
        ASSERT_NE(nullptr, main);
        harness::PumpFor(300);
        harness::CloseShellFolderWindows();
        for (int id : {IDC_SETUP_INSTALL, IDC_SETUP_REPAIR, IDC_SETUP_UNINSTALL, IDC_SETUP_CLOSE})
            EXPECT_TRUE(harness::IsShown(GetDlgItem(main, id))) << id;
        // Posts the message a click on the button would send, so closing does not depend on what
        // covers the window, and the test goes on without waiting for the handler.
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_SETUP_CLOSE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(main, IDC_SETUP_CLOSE)));
        ASSERT_TRUE(run->WaitExit());
        EXPECT_EQ(0u, run->Proc().ExitCode());
        std::vector<std::string> log = run->Log();
        ASSERT_FALSE(log.empty());
        // Filtering must change nothing, which proves that no line begins with "Quiet mode: " or
        // "Engine: ".
        EXPECT_EQ(log, WithoutQuietLines(log));
        // rfind with position 0 can match only at the start, so 0 means the line begins with this
        // text.
        EXPECT_EQ(0u, log.front().rfind("FontsFileName = ", 0)) << log.front();
        EXPECT_FALSE(harness::FileExists(kEngineCall));
    }
}

}  // namespace
