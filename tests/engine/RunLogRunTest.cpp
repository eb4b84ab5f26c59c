// The engine's run log and its check of the medium, with Worklane.dll
// carrying out scripts for a host window: a good, a failed and a stopped
// run each leave their own log in the temporary folder with the step
// lines, the outcome and the reason; eleven runs keep ten logs; a file of
// a medium with a manifest that differs from it, or is not listed, stops
// the run before its commit and everything is undone.
#include "tests/engine/EngineHost.h"

#include "engine/Manifest.h"
#include "engine/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace enginetest {
namespace {

// The run logs in the temporary folder, oldest first.
std::vector<std::string> RunLogs()
{
    std::vector<std::string> logs;
    for (const std::string& name : FolderNames(TempFolder())) {
        if (name.rfind("Worklane-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".log")
            logs.push_back(name);
    }
    std::sort(logs.begin(), logs.end());
    return logs;
}

void RemoveRunLogs()
{
    for (const std::string& name : RunLogs())
        DeleteFileA((TempFolder() + "\\" + name).c_str());
}

// The text of every line of a log, without its time stamp.
std::vector<std::string> LogLines(const std::string& name)
{
    std::string text = ReadText(TempFolder() + "\\" + name);
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find("\r\n", from);
        std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        from = end == std::string::npos ? text.size() : end + 2;
        // "03:15:00.123  text"
        EXPECT_TRUE(line.size() >= 14 && line[2] == ':' && line[5] == ':' && line[8] == '.' &&
                    line.compare(12, 2, "  ") == 0)
            << "not a stamped line: " << line;
        lines.push_back(line.size() >= 14 ? line.substr(14) : line);
    }
    return lines;
}

// Whether some line starts with each text, in this order.
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& starts, std::string& missing)
{
    size_t at = 0;
    for (const std::string& start : starts) {
        while (at < lines.size() && lines[at].compare(0, start.size(), start) != 0)
            ++at;
        if (at == lines.size()) {
            missing = start;
            return false;
        }
        ++at;
    }
    return true;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& line : lines)
        s += line + "\n";
    return s;
}

class RunLogRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, host.Window());
        ASSERT_TRUE(host.Load()) << host.LibraryPath();
        RemoveRunLogs();
    }
    void TearDown() override
    {
        EXPECT_TRUE(host.Unload());
        EXPECT_TRUE(host.DeleteCopy()) << "error " << GetLastError();
        RemoveRunLogs();
    }

    std::string Script(const std::string& name, const std::string& steps)
    {
        std::string path = scratch / name;
        WriteText(path, "<script product=\"Corvalene\">\n" + steps + "</script>\n");
        return path;
    }

    // The one run log the last run left.
    std::vector<std::string> OnlyLog()
    {
        std::vector<std::string> logs = RunLogs();
        EXPECT_EQ(1u, logs.size()) << Joined(logs);
        return logs.empty() ? std::vector<std::string>() : LogLines(logs.back());
    }

    EngineHost host;
    ScratchFolder scratch{"ky-engine-runlog"};
};

// By hand: the good run, the run whose second step fails (its first step
// undone), and the run stopped at a file in use (Cancel to the question).
TEST_F(RunLogRun, EveryRunLeavesItsLog)
{
    WriteText(scratch / "new.txt", "new");
    WriteText(scratch / "held.txt", "old");
    struct Case {
        const char* what;
        std::string steps;
        WPARAM result;
        std::vector<std::string> lines;
    };
    const std::string made = scratch / "made";
    const std::string held = scratch / "held.txt";
    const Case cases[] = {
        {"good", "  <mkdir path=\"made\"/>\n  <copy from=\"new.txt\" to=\"made\\new.txt\"/>\n", kTaskDone,
         {"Worklane run log: ", "room on ", "the steps of Corvalene:",
          "<mkdir> at line 2, Creating " + made + ": done in ",
          "<copy> at line 3, Copying " + scratch / "new.txt" + ": done in ", "outcome: done (0)"}},
        {"failed", "  <mkdir path=\"made\"/>\n  <copy from=\"absent.txt\" to=\"made\\absent.txt\"/>\n", kTaskFailed,
         {"Worklane run log: ", "<mkdir> at line 2, Creating " + made + ": done in ",
          "<copy> at line 3, Copying " + scratch / "absent.txt" + ": failed in ",
          "Undoing the changes", "  Undoing " + made, "message \"Corvalene Setup\": The setup script could not",
          "outcome: failed, and undone (1)"}},
        {"stopped", "  <mkdir path=\"made\"/>\n  <copy from=\"new.txt\" to=\"held.txt\"/>\n", kTaskCancelled,
         {"Worklane run log: ", "<mkdir> at line 2, Creating " + made + ": done in ",
          "a file in use, " + held + ": answered Cancel",
          "<copy> at line 3, Copying " + scratch / "new.txt" + ": stopped by the user in ",
          "Undoing the changes", "  Undoing " + made, "outcome: stopped by the user, and undone (2)"}},
    };
    for (const Case& c : cases) {
        RemoveRunLogs();
        harness::RemoveTree(made);
        std::string script = Script("run.xml", c.steps);
        HANDLE lock = c.result == kTaskCancelled
                          ? CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                          : INVALID_HANDLE_VALUE;
        RunResult r = host.Run(script, 30000, [&](HWND) {
            HWND progress = host.FindProgressWindow();
            HWND box = progress && c.result == kTaskCancelled ? EngineHost::FindMessageBoxOf(progress) : nullptr;
            if (box && GetDlgItem(box, IDCANCEL))
                SendMessageA(GetDlgItem(box, IDCANCEL), BM_CLICK, 0, 0);
            return true;
        });
        if (lock != INVALID_HANDLE_VALUE)
            CloseHandle(lock);
        ASSERT_EQ(1, r.notices) << c.what;
        EXPECT_EQ(c.result, r.wParam) << c.what;
        std::vector<std::string> lines = OnlyLog();
        ASSERT_FALSE(lines.empty()) << c.what;
        EXPECT_EQ("Worklane run log: " + script + " (by hand)", lines[0]) << c.what;
        std::string missing;
        EXPECT_TRUE(InOrder(lines, c.lines, missing)) << c.what << ": no line starting\n  " << missing
                                                      << "\nin\n" << Joined(lines);
        EXPECT_FALSE(IsFolder(made) && c.result != kTaskDone) << c.what;
    }
    // The failed copy's line ends in the system's reason for it.
    RemoveRunLogs();
    host.Run(Script("run.xml", "  <copy from=\"absent.txt\" to=\"made\\absent.txt\"/>\n"));
    std::vector<std::string> lines = OnlyLog();
    ASSERT_GE(lines.size(), 3u);
    auto failed = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find(": failed in ") != std::string::npos; });
    ASSERT_NE(lines.end(), failed) << Joined(lines);
    EXPECT_NE(std::string::npos, failed->find(SystemText(ERROR_FILE_NOT_FOUND))) << *failed;
}

// Eleven runs keep the ten newest logs: the first run's is the one gone.
TEST_F(RunLogRun, ElevenRunsKeepTen)
{
    std::vector<std::string> first;
    for (int i = 0; i < 11; ++i) {
        std::string script = Script("run" + std::to_string(i) + ".xml", "  <mkdir path=\"made\"/>\n");
        RunResult r = host.Run(script);
        ASSERT_EQ(1, r.notices) << i;
        if (i == 0)
            first = RunLogs();
        Sleep(2);
    }
    std::vector<std::string> logs = RunLogs();
    EXPECT_EQ(10u, logs.size()) << Joined(logs);
    ASSERT_EQ(1u, first.size());
    EXPECT_EQ(logs.end(), std::find(logs.begin(), logs.end(), first[0])) << first[0] << " is still there";
    std::string last = Joined(LogLines(logs.back()));
    EXPECT_NE(std::string::npos, last.find("run10.xml (by hand)")) << last;
}

// A run killed in the middle of a copy: its own log ends there, and the
// next run's log says that the interrupted run was undone, and what it put
// back, before its own steps.
TEST_F(RunLogRun, NextRunLogsTheRecovery)
{
    for (int i = 0; i < 6; ++i) {
        std::string part = scratch / ("payload\\part" + std::to_string(i) + ".bin");
        WriteText(part, std::string(16u << 20, static_cast<char>('a' + i)));
    }
    std::string killed = Script("killed.xml", "  <copy from=\"payload\" to=\"copied\"/>\n");
    std::string next = Script("next.xml", "  <mkdir path=\"made\"/>\n");
    harness::Process runner;
    ASSERT_TRUE(runner.Start(TestBinFolder() + "\\engine_runner.exe",
                             "\"" + TestBinFolder() + "\\Worklane.dll\" \"" + killed + "\""));
    bool midCopy = harness::WaitFor([&] { return FolderNames(scratch / "copied").size() >= 2; }, 30000);
    runner.Kill();
    ASSERT_TRUE(midCopy);
    std::vector<std::string> first = RunLogs();
    ASSERT_EQ(1u, first.size());
    std::vector<std::string> killedLines = LogLines(first[0]);
    std::string missing;
    EXPECT_TRUE(InOrder(killedLines, {"Worklane run log: " + killed, "room on ", "the steps of Corvalene:"}, missing))
        << missing << "\n" << Joined(killedLines);
    EXPECT_EQ(std::string::npos, Joined(killedLines).find("outcome:")) << Joined(killedLines);

    RunResult r = host.Run(next);
    ASSERT_EQ(1, r.notices);
    EXPECT_EQ(kTaskDone, r.wParam);
    std::vector<std::string> logs = RunLogs();
    ASSERT_EQ(2u, logs.size());
    std::vector<std::string> lines = LogLines(logs.back());
    EXPECT_TRUE(InOrder(lines, {"Worklane run log: " + next, "Undoing an interrupted run",
                                "  Undoing " + scratch / "copied", "an interrupted run was undone",
                                "<mkdir> at line 2, Creating " + scratch / "made" + ": done in ", "outcome: done (0)"},
                        missing))
        << missing << "\n" << Joined(lines);
    EXPECT_FALSE(harness::FileExists(scratch / "copied"));
}

// A medium folder with its manifest: every file listed with its size and
// hash, as the distribution's build writes it.
void WriteManifest(const std::string& folder, const std::vector<std::string>& names)
{
    std::string text = "# test medium\n";
    for (const std::string& name : names) {
        std::string bytes = ReadText(folder + "\\" + name);
        worklane::ManifestEntry entry;
        entry.name = name;
        entry.size = bytes.size();
        worklane::Sha256 hash;
        hash.Update(bytes.data(), bytes.size());
        hash.Final(entry.digest);
        text += worklane::ManifestLine(entry) + "\n";
    }
    WriteText(folder + "\\" + worklane::kManifestName, text);
}

// One medium, damaged in a different way each time: the run stops at the
// damaged file, its message names it and says the medium is damaged, and
// the target is as before (what the run had copied removed again). A big
// file goes through the check in several chunks.
TEST_F(RunLogRun, DamagedMediumStopsTheRun)
{
    const std::string medium = scratch / "medium";
    const std::string target = scratch / "target";
    const std::string big(5 * 1024 * 1024 + 17, 'b');
    struct Case {
        const char* what;
        const char* damagedName;  // null: the medium is whole
        std::function<void()> damage;
        const char* says;
    };
    const Case cases[] = {
        {"whole", nullptr, [] {}, nullptr},
        {"a byte changed", "sub\\words.txt",
         [&] { WriteText(medium + "\\sub\\words.txt", "alphA\r\n"); }, "is not the one the distribution was made with"},
        {"a big file's last byte changed", "big.dat",
         [&] { WriteText(medium + "\\big.dat", big.substr(0, big.size() - 1) + "c"); },
         "is not the one the distribution was made with"},
        {"a file cut short", "readme.txt", [&] { WriteText(medium + "\\readme.txt", "Corv"); },
         "is not the one the distribution was made with"},
        {"a file not listed", "sub\\extra.txt", [&] { WriteText(medium + "\\sub\\extra.txt", "extra"); },
         "is not in the distribution's manifest"},
        {"a file removed", "readme.txt", [&] { DeleteFileA((medium + "\\readme.txt").c_str()); }, "is missing from it"},
    };
    for (const Case& c : cases) {
        harness::RemoveTree(medium);
        harness::RemoveTree(target);
        WriteText(medium + "\\readme.txt", "Corvalene readme\r\n");
        WriteText(medium + "\\sub\\words.txt", "alpha\r\n");
        WriteText(medium + "\\big.dat", big);
        WriteManifest(medium, {"readme.txt", "sub\\words.txt", "big.dat"});
        WriteText(target + "\\kept.txt", "the user's");
        std::vector<std::string> before = Snapshot(target);
        c.damage();
        WriteText(medium + "\\Install.xml",
                  "<script product=\"Corvalene\" installdir=\"..\\target\">\n"
                  "  <copy from=\"big.dat\" to=\"{installdir}\\big.dat\"/>\n"
                  "  <copy from=\"readme.txt\" to=\"{installdir}\\readme.txt\"/>\n"
                  "  <copy from=\"sub\" to=\"{installdir}\\sub\"/>\n"
                  "  <regset key=\"HKCU\\Software\\KyEngineTest\\Medium\" name=\"Done\" value=\"1\"/>\n"
                  "</script>\n");
        RunResult r = host.Run(medium + "\\Install.xml", 30000);
        ASSERT_EQ(1, r.notices) << c.what;
        if (!c.damagedName) {
            EXPECT_EQ(kTaskDone, r.wParam) << c.what;
            EXPECT_EQ(big, ReadText(target + "\\big.dat")) << c.what;
            EXPECT_EQ("alpha\r\n", ReadText(target + "\\sub\\words.txt")) << c.what;
            EXPECT_TRUE(r.boxes.empty()) << c.what;
            harness::RegDeleteKeyTree(HKEY_CURRENT_USER, "Software\\KyEngineTest");
            continue;
        }
        EXPECT_EQ(kTaskFailed, r.wParam) << c.what;
        ASSERT_EQ(1u, r.boxes.size()) << c.what;
        const std::string& text = r.boxes[0].text;
        EXPECT_NE(std::string::npos, text.find("The installation medium is damaged: the file " +
                                               std::string(c.damagedName) + " "))
            << c.what << "\n" << text;
        EXPECT_NE(std::string::npos, text.find(c.says)) << c.what << "\n" << text;
        EXPECT_NE(std::string::npos, text.find("The changes the setup had made were undone.")) << c.what << "\n"
                                                                                             << text;
        EXPECT_EQ(before, Snapshot(target)) << c.what;
        EXPECT_FALSE(harness::RegKeyExists(HKEY_CURRENT_USER, "Software\\KyEngineTest\\Medium")) << c.what;
    }
    harness::RegDeleteKeyTree(HKEY_CURRENT_USER, "Software\\KyEngineTest");
}

// A manifest that is not whole stops the run before its first step.
TEST_F(RunLogRun, BrokenManifestChangesNothing)
{
    const std::string medium = scratch / "medium";
    WriteText(medium + "\\readme.txt", "Corvalene readme\r\n");
    WriteText(medium + "\\" + worklane::kManifestName, "0123 18 readme.txt\n");
    WriteText(medium + "\\Install.xml",
              "<script product=\"Corvalene\">\n  <mkdir path=\"made\"/>\n"
              "  <copy from=\"readme.txt\" to=\"made\\readme.txt\"/>\n</script>\n");
    RunResult r = host.Run(medium + "\\Install.xml");
    ASSERT_EQ(1, r.notices);
    EXPECT_EQ(kTaskFailed, r.wParam);
    ASSERT_EQ(1u, r.boxes.size());
    EXPECT_NE(std::string::npos, r.boxes[0].text.find("The installation medium is damaged: its manifest"))
        << r.boxes[0].text;
    EXPECT_NE(std::string::npos, r.boxes[0].text.find("line 1 of the manifest")) << r.boxes[0].text;
    EXPECT_FALSE(harness::FileExists(medium + "\\made"));
}

}  // namespace
}  // namespace enginetest
