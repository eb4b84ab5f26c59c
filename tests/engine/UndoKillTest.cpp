// Undo and recovery killed at random moments, over a tree large enough
// that each takes a few hundred milliseconds: a failed run killed while it
// undoes itself, a recovery killed, and a recovery of a killed recovery
// killed again. After the last recovery has run to its end, every
// original is back and the machine is as it was before the first run,
// file by file and value by value. The kills need no hook in the product:
// the work runs in a process of its own (the engine's host, or the
// recovery alone), ended after a random delay; where each kill landed is
// read from the journal afterwards (how many of its records were marked
// undone by then).
#include "engine/Journal.h"
#include "engine/RunRules.h"
#include "engine/ScriptRun.h"
#include "tests/engine/EngineHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace enginetest {
namespace {

const char kTestKey[] = "Software\\KyEngineTest";
constexpr int kFiles = 300;

class NoWindow final : public worklane::StepObserver {
public:
    void Phase(const std::string&, ULONGLONG, bool) override {}
    void Item(const std::string&) override {}
    void Advance(ULONGLONG) override {}
    bool Cancelled() override { return false; }
    Answer FileInUse(const std::string&) override { return Answer::Cancel; }
};

// The journal as the test reads it with the machine's key: how many
// changes it holds and how many of them are marked undone.
struct JournalState {
    bool exists = false;
    size_t changes = 0;
    size_t undone = 0;
};

// The file's bytes, also while the engine holds it open for writing.
std::string ReadShared(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes;
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(file, buf, sizeof buf, &n, nullptr) && n > 0)
        bytes.append(buf, n);
    CloseHandle(file);
    return bytes;
}

JournalState Inspect()
{
    JournalState state;
    const std::string path = worklane::Journal::DefaultPath();
    std::string bytes = ReadShared(path);
    std::string key = ReadText(path.substr(0, path.rfind('\\')) + "\\journal.key");
    if (bytes == "<missing>" || key.size() != worklane::kJournalKeySize)
        return state;
    state.exists = true;
    worklane::JournalKey k;
    memcpy(k.bytes, key.data(), key.size());
    for (const worklane::Placed& r : worklane::DecodeJournal(k, bytes).records) {
        if (std::holds_alternative<worklane::Undone>(r.change))
            ++state.undone;
        else if (!std::holds_alternative<worklane::Committed>(r.change))
            ++state.changes;
    }
    return state;
}

class UndoKill : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness::RegDeleteKeyTree(HKEY_CURRENT_USER, kTestKey);
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kTestKey) + "\\Tree").c_str(), 0,
                                                 nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr));
        RegSetValueExA(key, "Leaf", 0, REG_SZ, reinterpret_cast<const BYTE*>("leaf"), 5);
        RegCloseKey(key);
        for (int i = 0; i < kFiles; ++i) {
            std::string name = "d" + std::to_string(i % 6) + "\\f" + std::to_string(i) + ".txt";
            WriteText(target + "\\" + name, "original " + std::to_string(i));
            WriteText(scratch / ("payload\\tree\\" + name), "new " + std::to_string(i));
        }
        WriteText(target + "\\old\\inside.txt", "an original folder the run deletes");
        const std::string steps =
            "  <regset key=\"HKCU\\Software\\KyEngineTest\" name=\"Mode\" value=\"new\"/>\n"
            "  <regdelete key=\"HKCU\\Software\\KyEngineTest\\Tree\"/>\n"
            "  <delete path=\"{installdir}\\old\"/>\n"
            "  <mkdir path=\"{installdir}\\old\"/>\n"
            "  <copy from=\"payload\\tree\" to=\"{installdir}\"/>\n";
        WriteText(interrupted, "<script product=\"Kill Check\" installdir=\"target\">\n" + steps + "</script>\n");
        WriteText(failing, "<script product=\"Kill Check\" installdir=\"target\">\n" + steps +
                               "  <copy from=\"payload\\missing.txt\" to=\"{installdir}\\missing.txt\"/>\n"
                               "</script>\n");
        before = State();
    }
    void TearDown() override { harness::RegDeleteKeyTree(HKEY_CURRENT_USER, kTestKey); }

    std::vector<std::string> State()
    {
        std::vector<std::string> state = Snapshot(target);
        for (const std::string& line : KeySnapshot(HKEY_CURRENT_USER, kTestKey))
            state.push_back(line);
        return state;
    }

    // A run that made every change of the script and was then ended by
    // force, before its end: its journal left as it was.
    void LeaveInterruptedRun()
    {
        worklane::Script script;
        worklane::Failure failure;
        ASSERT_TRUE(worklane::ReadScript(interrupted, script, failure));
        worklane::Journal journal(worklane::Journal::DefaultPath());
        std::string problem;
        ASSERT_TRUE(journal.Begin(problem)) << problem;
        NoWindow observer;
        for (const worklane::Step& step : script.steps)
            ASSERT_EQ(worklane::StepResult::Done, worklane::RunStep(step, observer, journal, failure));
    }

    // Starts the recovery (or the failing run) in a process of its own and
    // ends it after delayMs, unless it ends first. Returns its milliseconds.
    DWORD RunAndKill(bool failingRun, DWORD delayMs, bool& finished)
    {
        harness::Process p;
        DWORD start = GetTickCount();
        bool started = failingRun ? p.Start(TestBinFolder() + "\\engine_runner.exe",
                                            "\"" + TestBinFolder() + "\\Worklane.dll\" \"" + failing + "\"")
                                  : p.Start(TestBinFolder() + "\\engine_recoverer.exe");
        EXPECT_TRUE(started);
        finished = p.WaitExit(delayMs);
        if (!finished)
            p.Kill();
        return GetTickCount() - start;
    }

    // The last recovery, left to finish: the machine is as it was.
    void RecoverWhole(const std::string& trial)
    {
        harness::Process p;
        ASSERT_TRUE(p.Start(TestBinFolder() + "\\engine_recoverer.exe"));
        ASSERT_TRUE(p.WaitExit(60000)) << trial;
        EXPECT_EQ(0u, p.ExitCode()) << trial;
        EXPECT_FALSE(harness::FileExists(worklane::Journal::DefaultPath())) << trial;
        std::vector<std::string> kept = FolderNames(home);
        EXPECT_EQ(std::vector<std::string>{"journal.key"}, kept) << trial << ": a journal was kept aside";
        std::vector<std::string> after = State();
        EXPECT_EQ(before, after) << trial;
        if (before != after)
            failures++;
    }

    ScratchFolder scratch{"ky-undo-kill"};
    std::string target = scratch / "target";
    std::string interrupted = scratch / "interrupted.xml";
    std::string failing = scratch / "failing.xml";
    std::string home = worklane::Journal::DefaultPath().substr(0, worklane::Journal::DefaultPath().rfind('\\'));
    std::vector<std::string> before;
    int failures = 0;
};

TEST_F(UndoKill, KilledAnywhereInTheUndoOrTheRecoveryLosesNothing)
{
    std::mt19937 random(20270105);
    std::map<std::string, int> landed;
    auto where = [&](const JournalState& was, const JournalState& now, const char* what) {
        std::string part = !now.exists                ? std::string("after the end of ") + what
                           : now.undone == was.undone ? std::string("before the undo of ") + what
                           : now.undone >= now.changes ? std::string("at the end of the undo of ") + what
                                                        : std::string("inside the undo of ") + what;
        landed[part]++;
    };

    // How long each takes whole, and when the failing run's undo begins,
    // to spread the kills over them.
    bool finished = false;
    DWORD undoFromMs = 0, failingMs = 0;
    {
        harness::Process p;
        DWORD start = GetTickCount();
        ASSERT_TRUE(p.Start(TestBinFolder() + "\\engine_runner.exe",
                            "\"" + TestBinFolder() + "\\Worklane.dll\" \"" + failing + "\""));
        harness::WaitFor([&] { return Inspect().undone > 0 || !p.Running(); }, 60000);
        undoFromMs = GetTickCount() - start;
        ASSERT_TRUE(p.WaitExit(60000));
        failingMs = GetTickCount() - start;
    }
    EXPECT_EQ(before, State()) << "a failing run undone whole";
    ASSERT_NO_FATAL_FAILURE(LeaveInterruptedRun());
    DWORD recoveryMs = RunAndKill(false, 60000, finished);
    ASSERT_TRUE(finished);
    EXPECT_EQ(before, State()) << "a recovery left whole";
    printf("a failing run with its undo takes %lu ms (its undo begins after %lu ms), a recovery %lu ms\n",
           static_cast<unsigned long>(failingMs), static_cast<unsigned long>(undoFromMs),
           static_cast<unsigned long>(recoveryMs));

    // Trials go on until enough kills have landed in each part (bounded):
    // on a loaded machine the lengths change from run to run, so a run
    // that ends before its kill shortens the spread for the next ones.
    int kills = 0;
    auto enough = [&] {
        return kills >= 100 && landed["inside the undo of the failing run"] >= 10 &&
               landed["inside the undo of a recovery"] >= 10 && landed["inside the undo of a recovery of a recovery"] >= 5;
    };
    for (int trial = 0; trial < 240 && failures == 0 && !enough(); ++trial) {
        const int kind = trial % 3;  // 0: the failing run's own undo, 1: a recovery, 2: a recovery of a recovery
        std::string name = "trial " + std::to_string(trial);
        if (kind == 0) {
            JournalState none;
            DWORD delay = std::uniform_int_distribution<DWORD>(undoFromMs * 3 / 4, failingMs)(random);
            DWORD took = RunAndKill(true, delay, finished);
            kills += !finished;
            if (finished)
                failingMs = std::max(undoFromMs, took * 9 / 10);
            where(none, Inspect(), "the failing run");
        } else {
            ASSERT_NO_FATAL_FAILURE(LeaveInterruptedRun());
            for (int again = 0; again < kind; ++again) {
                JournalState was = Inspect();
                DWORD delay = std::uniform_int_distribution<DWORD>(0, recoveryMs)(random);
                DWORD took = RunAndKill(false, delay, finished);
                kills += !finished;
                if (finished && was.undone == 0)
                    recoveryMs = std::max<DWORD>(50, took * 9 / 10);
                where(was, Inspect(), again ? "a recovery of a recovery" : "a recovery");
            }
        }
        RecoverWhole(name);
    }
    printf("%d kills; where they landed:\n", kills);
    for (const auto& part : landed)
        printf("  %-50s %d\n", part.first.c_str(), part.second);
    EXPECT_GE(kills, 100);
    EXPECT_GE(landed["inside the undo of the failing run"], 10);
    EXPECT_GE(landed["inside the undo of a recovery"], 10);
    EXPECT_GE(landed["inside the undo of a recovery of a recovery"], 5);
}

}  // namespace
}  // namespace enginetest

namespace enginetest {
namespace {

// An undo repeated after its marks were lost (a power cut before they
// reached the disk) or with a record spoiled: it removes nothing it had
// already put back, carries on from where it was, and undoes every record
// that authenticates around a spoiled one.
TEST(UndoReplay, RepeatedUndoRemovesNoOriginal)
{
    ScratchFolder scratch("ky-undo-replay");
    const std::string file = scratch / "readme.txt";
    const std::string folder = scratch / "data";
    const std::string inside = folder + "\\inside.txt";
    const std::string path = worklane::Journal::DefaultPath();
    const std::string home = path.substr(0, path.rfind('\\'));
    enum class State { MovedBack, RemovedOnly, NothingUndone };
    struct Case {
        const char* what;
        bool folderCase;  // a folder set aside, made again and a file copied into it
        State state;
        bool markRemoval;  // the removal of the new file is marked undone
    };
    const Case cases[] = {
        {"a file moved back, no mark kept", false, State::MovedBack, false},
        {"a folder moved back, no mark kept", true, State::MovedBack, false},
        {"a file moved back, only the removal marked", false, State::MovedBack, true},
        {"the new file removed and marked, the original still aside", false, State::RemovedOnly, true},
        {"the new file removed, no mark kept", false, State::RemovedOnly, false},
        {"nothing undone yet", false, State::NothingUndone, false},
        {"a folder, nothing undone yet", true, State::NothingUndone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::RemoveTree(scratch.Path());
        const std::string original = c.folderCase ? folder : file;
        const std::string made = c.folderCase ? inside : file;
        std::string aside;
        {
            worklane::Journal journal(path);
            std::string problem;
            ASSERT_TRUE(journal.Begin(problem)) << problem;
            aside = worklane::AsideName(original, journal.RunId(), journal.NextAsideNumber());
            ASSERT_TRUE(journal.Add(worklane::SetAside{original, aside}, true, problem));
            if (c.folderCase) {
                ASSERT_TRUE(journal.Add(worklane::FolderMade{folder}, false, problem));
            }
            ASSERT_TRUE(journal.Add(worklane::FileMade{made}, false, problem));
            if (c.markRemoval) {
                ASSERT_TRUE(journal.Add(worklane::Undone{c.folderCase ? 3u : 2u}, false, problem));
            }
        }
        // The original, where the interrupted undo had left it, and what
        // the run had made.
        const std::string originalFile = c.folderCase ? aside + "\\inside.txt" : aside;
        WriteText(originalFile, "the original");
        if (c.state == State::MovedBack) {
            ASSERT_TRUE(MoveFileA(aside.c_str(), original.c_str()));
        }
        if (c.state == State::NothingUndone)
            WriteText(made, "made by the run");

        NoWindow observer;
        worklane::Recovery recovery = worklane::RecoverLeftOver(path, observer);
        EXPECT_EQ("", recovery.text);
        EXPECT_EQ("the original", ReadText(made));
        EXPECT_FALSE(harness::FileExists(aside));
        EXPECT_FALSE(harness::FileExists(path));
    }

    // Three files made, the record of the middle one spoiled on the disk.
    std::vector<std::string> files = {scratch / "one.txt", scratch / "two.txt", scratch / "three.txt"};
    {
        worklane::Journal journal(path);
        std::string problem;
        ASSERT_TRUE(journal.Begin(problem)) << problem;
        for (const std::string& f : files) {
            ASSERT_TRUE(journal.Add(worklane::FileMade{f}, false, problem));
            WriteText(f, "made by the run");
        }
    }
    std::string bytes = ReadText(path);
    size_t at = bytes.find("two.txt");
    ASSERT_NE(std::string::npos, at);
    bytes[at] ^= 0x20;
    harness::WriteFile(path, bytes);
    NoWindow observer;
    worklane::Recovery recovery = worklane::RecoverLeftOver(path, observer);
    EXPECT_FALSE(harness::FileExists(files[0]));
    EXPECT_EQ("made by the run", ReadText(files[1]));
    EXPECT_FALSE(harness::FileExists(files[2]));
    EXPECT_NE(std::string::npos, recovery.text.find("records were damaged")) << recovery.text;
    size_t kept = recovery.text.find("kept as \"");
    ASSERT_NE(std::string::npos, kept) << recovery.text;
    std::string keptPath = recovery.text.substr(kept + 9, recovery.text.find('"', kept + 9) - kept - 9);
    EXPECT_TRUE(harness::FileExists(keptPath)) << keptPath;
    EXPECT_FALSE(harness::FileExists(path));
    DeleteFileA(keptPath.c_str());
    EXPECT_EQ(std::vector<std::string>{"journal.key"}, FolderNames(home));
}

}  // namespace
}  // namespace enginetest
