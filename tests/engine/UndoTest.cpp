// Runs that fail, are stopped, meet a file in use, do not fit, are killed
// or meet another run: afterwards the machine is as it was before, compared
// file by file (name, size, content, attributes) and value by value (type
// and data). The engine's run is driven in this process through an
// observer the test steers, or through Worklane.dll in this process or in
// a second one.
#include "engine/Journal.h"
#include "engine/RunRules.h"
#include "engine/ScriptRun.h"
#include "engine/Trees.h"
#include "tests/engine/EngineHost.h"

#include <aclapi.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace enginetest {
namespace {

using worklane::RunOutcome;
using worklane::RunReport;
using worklane::StepObserver;

const char kTamboril[] = "SOFTWARE\\tamboril";
const char kUninstallEntry[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvalene";
const char kTestKey[] = "Software\\KyEngineTest";

// The work side's view of a window: cancels once the run has done
// cancelAt units of work while stopping is offered, answers a file in use
// through onInUse (Cancel without it), and lets the test act when an item
// or a phase begins.
class TestObserver final : public StepObserver {
public:
    void Phase(const std::string& text, ULONGLONG, bool cancellable) override
    {
        phases.push_back(text);
        if (!cancellable)
            doneWhenStopped = done;
        m_cancellable = cancellable;
        if (onPhase)
            onPhase(text);
    }
    void Item(const std::string& text) override
    {
        if (onItem)
            onItem(text);
    }
    void Advance(ULONGLONG units) override { done += units; }
    bool Cancelled() override { return m_cancellable && done >= cancelAt; }
    Answer FileInUse(const std::string& path) override
    {
        inUse.push_back(path);
        return onInUse ? onInUse(path) : Answer::Cancel;
    }

    std::function<void(const std::string&)> onPhase, onItem;
    std::function<Answer(const std::string&)> onInUse;
    ULONGLONG cancelAt = ~0ULL;
    ULONGLONG done = 0;
    ULONGLONG doneWhenStopped = 0;
    std::vector<std::string> phases, inUse;

private:
    bool m_cancellable = false;
};

// The install folder, the temporary folder and a key the script writes;
// for the sample scripts also the Start menu's programs and the product's
// Programs and Features entry.
struct MachineState {
    std::vector<std::string> folder, temp, key, menu, entry;
};

// The temporary folder as undo must leave it: the run logs the engine
// writes there for every run are what a run leaves by design.
std::vector<std::string> TempSnapshot()
{
    std::vector<std::string> lines = Snapshot(TempFolder());
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& line) { return line.rfind("Worklane-", 0) == 0; }),
                lines.end());
    return lines;
}

MachineState Capture(const std::string& folder, HKEY root, const char* key, bool sample = false)
{
    MachineState state = {Snapshot(folder), TempSnapshot(), KeySnapshot(root, key), {}, {}};
    if (sample) {
        state.menu = Snapshot(ShellFolder(CSIDL_COMMON_PROGRAMS));
        state.entry = KeySnapshot(HKEY_LOCAL_MACHINE, kUninstallEntry);
    }
    return state;
}

void ExpectSame(const MachineState& before, const MachineState& after)
{
    EXPECT_EQ(before.folder, after.folder);
    EXPECT_EQ(before.temp, after.temp);
    EXPECT_EQ(before.key, after.key);
    EXPECT_EQ(before.menu, after.menu);
    EXPECT_EQ(before.entry, after.entry);
    EXPECT_FALSE(harness::FileExists(worklane::Journal::DefaultPath()));
}

// Denies everyone the right to set values in a key or create keys under
// it, until lifted; the key's own access rules come back then. A key that
// is not there is created for it, as another program might, and goes
// again when the lock is lifted.
class KeyLock {
public:
    ~KeyLock() { Lift(); }
    bool Apply(HKEY root, const std::string& subkey)
    {
        DWORD disposition = 0;
        if (RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, 0, READ_CONTROL | WRITE_DAC, nullptr, &m_key,
                            &disposition) != ERROR_SUCCESS)
            return false;
        m_root = root;
        m_subkey = subkey;
        m_created = disposition == REG_CREATED_NEW_KEY;
        DWORD size = 0;
        RegGetKeySecurity(m_key, DACL_SECURITY_INFORMATION, nullptr, &size);
        m_saved.resize(size ? size : 1);
        if (RegGetKeySecurity(m_key, DACL_SECURITY_INFORMATION, m_saved.data(), &size) != ERROR_SUCCESS)
            return false;
        BOOL present = FALSE, defaulted = FALSE;
        PACL old = nullptr;
        GetSecurityDescriptorDacl(m_saved.data(), &present, &old, &defaulted);
        EXPLICIT_ACCESSA deny = {};
        deny.grfAccessPermissions = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
        deny.grfAccessMode = DENY_ACCESS;
        deny.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
        deny.Trustee.ptstrName = const_cast<char*>("EVERYONE");
        PACL acl = nullptr;
        if (SetEntriesInAclA(1, &deny, present ? old : nullptr, &acl) != ERROR_SUCCESS)
            return false;
        SECURITY_DESCRIPTOR sd;
        InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE);
        bool set = RegSetKeySecurity(m_key, DACL_SECURITY_INFORMATION, &sd) == ERROR_SUCCESS;
        LocalFree(acl);
        return set;
    }
    void Lift()
    {
        if (!m_key)
            return;
        RegSetKeySecurity(m_key, DACL_SECURITY_INFORMATION, m_saved.data());
        RegCloseKey(m_key);
        m_key = nullptr;
        if (m_created)
            RegDeleteKeyA(m_root, m_subkey.c_str());
    }

private:
    HKEY m_key = nullptr;
    HKEY m_root = nullptr;
    std::string m_subkey;
    bool m_created = false;
    std::vector<BYTE> m_saved;
};

void SetValue(HKEY root, const char* subkey, const char* name, DWORD type, const std::string& data)
{
    HKEY key;
    if (RegCreateKeyExA(root, subkey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    RegCloseKey(key);
}

// A file of size bytes whose content differs from chunk to chunk.
void WriteBig(const std::string& path, ULONGLONG size, char seed)
{
    MakeFolders(path.substr(0, path.rfind('\\')));
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::string chunk(1024 * 1024, seed);
    for (ULONGLONG at = 0; at < size; at += chunk.size()) {
        chunk[at / chunk.size() % chunk.size()]++;
        DWORD n = 0;
        WriteFile(file, chunk.data(), static_cast<DWORD>(std::min<ULONGLONG>(chunk.size(), size - at)), &n, nullptr);
    }
    CloseHandle(file);
}

bool ReadScriptHere(const std::string& path, worklane::Script& script)
{
    worklane::Failure failure;
    return worklane::ReadScript(path, script, failure);
}

std::string Contains(const std::vector<std::string>& texts, const std::string& piece)
{
    for (const std::string& t : texts) {
        if (t.find(piece) != std::string::npos)
            return t;
    }
    return "<none>";
}

// ---- the sample scripts, failing at every step in turn -------------------

class UndoSample : public ::testing::Test {
protected:
    void SetUp() override
    {
        installDir = ProgramFilesFolder() + "\\Corvalene";
        CopyTree(KY_SAMPLE_DIR, dist);
        CopyTree(TestBinFolder() + "\\engine_sleeper.exe", dist + "\\KyInstall.exe");
        CopyTree(TestBinFolder() + "\\Worklane.dll", dist + "\\Worklane.dll");
        CopyTree(TestBinFolder() + "\\Sweepkit.dll", dist + "\\Sweepkit.dll");
        WriteText(dist + "\\setup.bmp", "BM setup art");
        WriteText(dist + "\\image\\tipdia.bmp", "BM tip art");
        WriteText(dist + "\\product\\Corvalene.exe", "MZ the product");
    }
    void TearDown() override { Clean(); }

    void Clean()
    {
        harness::RemoveTree(installDir);
        harness::RemoveTree(menuLink);
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kTamboril);
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntry);
    }

    // Nothing installed; or installed, and then changed by the user: a file
    // gone, one rewritten and hidden, one of the user's own, the version
    // value of another type.
    void Prepare(bool installed)
    {
        Clean();
        if (!installed)
            return;
        worklane::Script install;
        ASSERT_TRUE(ReadScriptHere(dist + "\\Install.xml", install));
        TestObserver quiet;
        ASSERT_EQ(RunOutcome::Done, worklane::RunWithUndo(install, worklane::Journal::DefaultPath(), quiet).outcome);
        DeleteFileA((installDir + "\\words.txt").c_str());
        WriteText(installDir + "\\readme.txt", "changed by the user");
        SetFileAttributesA((installDir + "\\readme.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
        WriteText(installDir + "\\notes.txt", "the user's own");
        SetValue(HKEY_LOCAL_MACHINE, kTamboril, "Version", REG_EXPAND_SZ, std::string("0.9.%BUILD%", 12));
    }

    ScratchFolder scratch{"ky-undo-sample"};
    std::string dist = scratch / "Corvalene CD";
    std::string installDir;
    std::string menuLink = ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Corvalene.lnk";
};

// Step k fails through what the user or the machine put in its way: a file
// where its folder goes, a source missing from the medium, a read-only
// file where the shortcut goes, or a registry key that refuses writing
// from the moment the step begins until the undo.
TEST_F(UndoSample, FailureAtEveryStepLeavesTheMachineAsItWas)
{
    struct Case { const char* script; bool installed; size_t steps; };
    const Case cases[] = {{"Install.xml", false, 26}, {"repair.xml", true, 18}};
    for (const Case& c : cases) {
        for (size_t k = 0; k < c.steps; ++k) {
            SCOPED_TRACE(std::string(c.script) + ", failing step " + std::to_string(k + 1));
            Prepare(c.installed);
            worklane::Script script;
            ASSERT_TRUE(ReadScriptHere(dist + "\\" + c.script, script));
            ASSERT_EQ(c.steps, script.steps.size());
            const worklane::Step& step = script.steps[k];
            TestObserver observer;
            KeyLock lock;
            bool locked = false;
            std::string moved;
            switch (step.verb) {
            case worklane::Verb::MakeFolder:
                harness::RemoveTree(step.path);
                WriteText(step.path, "a file in the way");
                break;
            case worklane::Verb::Copy:
                moved = step.from + ".away";
                ASSERT_TRUE(MoveFileA(step.from.c_str(), moved.c_str()));
                break;
            case worklane::Verb::Shortcut:
                WriteText(step.path, "a read-only file where the shortcut goes");
                SetFileAttributesA(step.path.c_str(), FILE_ATTRIBUTE_READONLY);
                break;
            case worklane::Verb::SetValue:
                observer.onItem = [&](const std::string& item) {
                    if (item == worklane::DescribeStep(step) && !locked)
                        locked = lock.Apply(step.key.root, step.key.subkey);
                };
                observer.onPhase = [&](const std::string& phase) {
                    if (phase == "Undoing the changes")
                        lock.Lift();
                };
                break;
            default:
                FAIL() << "no way to make this step fail";
            }
            MachineState before = Capture(installDir, HKEY_LOCAL_MACHINE, kTamboril, true);
            RunReport report = worklane::RunWithUndo(script, worklane::Journal::DefaultPath(), observer);
            lock.Lift();
            MachineState after = Capture(installDir, HKEY_LOCAL_MACHINE, kTamboril, true);
            if (!moved.empty())
                MoveFileA(moved.c_str(), step.from.c_str());

            EXPECT_TRUE(step.verb != worklane::Verb::SetValue || locked) << "the key was not locked";
            EXPECT_EQ(RunOutcome::Failed, report.outcome);
            EXPECT_NE(std::string::npos, report.text.find("Step: " + worklane::StepName(step.element, step.line)))
                << report.text;
            EXPECT_NE(std::string::npos, report.text.find("were undone.")) << report.text;
            EXPECT_EQ(std::string::npos, report.text.find("except")) << report.text;
            ExpectSame(before, after);
        }
    }
}

// ---- scripts of the tests' own ---------------------------------------------

class UndoRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness::RegDeleteKeyTree(HKEY_CURRENT_USER, kTestKey);
        SetValue(HKEY_CURRENT_USER, kTestKey, "Mode", REG_DWORD, std::string("\x07\0\0\0", 4));
        SetValue(HKEY_CURRENT_USER, (std::string(kTestKey) + "\\Tree\\Leaf").c_str(), nullptr, REG_SZ,
                 std::string("leaf default", 13));
        SetValue(HKEY_CURRENT_USER, (std::string(kTestKey) + "\\Tree").c_str(), "Bin", REG_BINARY,
                 std::string("\0\x01\x02", 3));
        WriteText(target + "\\readme.txt", "the earlier readme");
        SetFileAttributesA((target + "\\readme.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
        WriteText(target + "\\old\\inside\\kept.txt", "an earlier file in a folder");
        WriteText(scratch / "payload\\readme.txt", "the new readme");
    }
    void TearDown() override
    {
        harness::RegDeleteKeyTree(HKEY_CURRENT_USER, kTestKey);
        harness::RegDeleteKeyTree(HKEY_CURRENT_USER, "Software\\KyEngineTestNext");
    }

    std::string Script(const std::string& name, const std::string& steps)
    {
        std::string path = scratch / name;
        WriteText(path, "<script product=\"Undo Check\" installdir=\"target\">\n" + steps + "</script>\n");
        return path;
    }

    RunReport RunHere(const std::string& path, TestObserver& observer)
    {
        worklane::Script script;
        if (!ReadScriptHere(path, script))
            return {RunOutcome::Failed, "the script was not read", "", "", {}};
        return worklane::RunWithUndo(script, worklane::Journal::DefaultPath(), observer);
    }

    MachineState State() { return Capture(target, HKEY_CURRENT_USER, kTestKey); }

    ScratchFolder scratch{"ky-undo-run"};
    std::string target = scratch / "target";
};

// Every kind of change, then a large file and a tree of small ones: a
// Cancel inside the large file, or halfway through the tree, stops the run
// there and leaves everything as it was.
TEST_F(UndoRun, CancelInsideALargeFileOrAmongManySmallOnes)
{
    const ULONGLONG big = 40ULL << 20;
    WriteBig(scratch / "payload\\big.bin", big, 'b');
    for (int i = 0; i < 200; ++i)
        WriteText(scratch / ("payload\\tree\\f" + std::to_string(i % 10) + "\\file" + std::to_string(i) + ".txt"),
                  std::string(1024, static_cast<char>('a' + i % 26)));
    WriteText(target + "\\tree\\f0\\file0.txt", "an earlier small file");
    std::string script = Script("cancel.xml",
        "  <regset key=\"HKCU\\Software\\KyEngineTest\" name=\"Mode\" value=\"new\"/>\n"
        "  <regset key=\"HKCU\\Software\\KyEngineTest\\New\\Deeper\" name=\"x\" value=\"y\"/>\n"
        "  <regdelete key=\"HKCU\\Software\\KyEngineTest\\Tree\"/>\n"
        "  <copy from=\"payload\\readme.txt\" to=\"{installdir}\\readme.txt\"/>\n"
        "  <delete path=\"{installdir}\\old\"/>\n"
        "  <copy from=\"payload\\big.bin\" to=\"{installdir}\\new\\big.bin\"/>\n"
        "  <copy from=\"payload\\tree\" to=\"{installdir}\\tree\"/>\n"
        "  <mkdir path=\"{installdir}\\after\"/>\n");
    const ULONGLONG perItem = worklane::kUnitsPerItem;
    struct Case { const char* what; ULONGLONG cancelAt; ULONGLONG stoppedAfter; ULONGLONG stoppedBefore; };
    const Case cases[] = {
        {"inside the large file", 16ULL << 20, 16ULL << 20, big},
        {"among the small files", big + 100 * (1024 + perItem), big + 50 * 1024, big + 150 * (1024 + 2 * perItem)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MachineState before = State();
        TestObserver observer;
        observer.cancelAt = c.cancelAt;
        RunReport report = RunHere(script, observer);
        EXPECT_EQ(RunOutcome::Cancelled, report.outcome);
        EXPECT_EQ("", report.text);
        EXPECT_GE(observer.doneWhenStopped, c.stoppedAfter);
        EXPECT_LT(observer.doneWhenStopped, c.stoppedBefore);
        EXPECT_EQ(std::vector<std::string>({"Undo Check", "Undoing the changes"}), observer.phases);
        ExpectSame(before, State());
    }
}

// A target another program holds open: Retry once it has let go finishes
// the run; Cancel undoes it. A file the script deletes that another
// program holds is not asked about: it goes at the next restart, and an
// undone run takes it off the list again.
TEST_F(UndoRun, FileInUseRetryFinishesCancelUndoes)
{
    std::string copyScript = Script("copy.xml",
        "  <regset key=\"HKCU\\Software\\KyEngineTest\" name=\"Mode\" value=\"new\"/>\n"
        "  <copy from=\"payload\\readme.txt\" to=\"{installdir}\\readme.txt\"/>\n");
    std::string deleteScript = Script("delete.xml",
        "  <regset key=\"HKCU\\Software\\KyEngineTest\" name=\"Mode\" value=\"new\"/>\n"
        "  <delete path=\"{installdir}\\readme.txt\"/>\n");
    std::string deleteFailing = Script("delete-failing.xml",
        "  <regset key=\"HKCU\\Software\\KyEngineTest\" name=\"Mode\" value=\"new\"/>\n"
        "  <delete path=\"{installdir}\\readme.txt\"/>\n"
        "  <copy from=\"payload\\missing.txt\" to=\"{installdir}\\missing.txt\"/>\n");
    const std::string locked = target + "\\readme.txt";
    enum class End { Done, Undone, AtRestart, UndoneAfterRestartEntry };
    struct Case { const char* what; const std::string& script; bool retry; End end; };
    const Case cases[] = {
        {"copy, retry", copyScript, true, End::Done},
        {"copy, cancel", copyScript, false, End::Undone},
        {"delete, left to the restart", deleteScript, false, End::AtRestart},
        {"delete left to the restart, then a failure", deleteFailing, false, End::UndoneAfterRestartEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        MachineState before = State();
        HANDLE lock = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, lock);
        TestObserver observer;
        observer.onInUse = [&](const std::string&) {
            if (!c.retry)
                return StepObserver::Answer::Cancel;
            CloseHandle(lock);
            lock = INVALID_HANDLE_VALUE;
            return StepObserver::Answer::Retry;
        };
        RunReport report = RunHere(c.script, observer);
        if (lock != INVALID_HANDLE_VALUE)
            CloseHandle(lock);
        const bool asked = c.end == End::Done || c.end == End::Undone;
        EXPECT_EQ(asked ? std::vector<std::string>{locked} : std::vector<std::string>(), observer.inUse);
        switch (c.end) {
        case End::Done:
            EXPECT_EQ(RunOutcome::Done, report.outcome) << report.text;
            EXPECT_EQ("the new readme", ReadText(locked));
            EXPECT_EQ("new", ReadValue(HKEY_CURRENT_USER, kTestKey, "Mode"));
            EXPECT_EQ("<none>", Contains(Snapshot(target), "~wl")) << "left aside after a good run";
            break;
        case End::Undone:
            EXPECT_EQ(RunOutcome::Cancelled, report.outcome);
            EXPECT_NE(std::string::npos, report.inUse.find(locked)) << report.inUse;
            ExpectSame(before, State());
            break;
        case End::AtRestart:
            EXPECT_EQ(RunOutcome::Done, report.outcome) << report.text;
            EXPECT_EQ(std::vector<std::string>{locked}, report.restartRemovals);
            EXPECT_NE(std::string::npos, report.text.find("A restart finishes the removal")) << report.text;
            EXPECT_EQ("the earlier readme", ReadText(locked)) << "removed only at the restart";
            EXPECT_TRUE(worklane::TakeBackRestartRemoval(locked));
            break;
        case End::UndoneAfterRestartEntry:
            EXPECT_EQ(RunOutcome::Failed, report.outcome);
            EXPECT_TRUE(report.restartRemovals.empty());
            ExpectSame(before, State());
            break;
        }
    }
}

// ---- through Worklane.dll -------------------------------------------------

class UndoEngine : public UndoRun {
protected:
    void SetUp() override
    {
        UndoRun::SetUp();
        ASSERT_NE(nullptr, host.Window());
        ASSERT_TRUE(host.Load()) << host.LibraryPath();
    }
    void TearDown() override
    {
        EXPECT_TRUE(host.Unload());
        EXPECT_TRUE(host.DeleteCopy());
        UndoRun::TearDown();
    }

    // A tree of count files of size bytes for a run that takes a while.
    void WriteBigTree(int count, ULONGLONG size)
    {
        for (int i = 0; i < count; ++i)
            WriteBig(scratch / ("payload\\big\\part" + std::to_string(i) + ".bin"), size, static_cast<char>('a' + i));
    }

    bool StartRunner(harness::Process& runner, const std::string& script)
    {
        return runner.Start(TestBinFolder() + "\\engine_runner.exe",
                            "\"" + TestBinFolder() + "\\Worklane.dll\" \"" + script + "\"");
    }

    EngineHost host;
};

// A source larger than the free room of its target's volume (a sparse
// file, on the tests' own drive, which shares the disk): the run stops
// before its first step, saying how much it needs and how much is free;
// in a box, or in quiet mode as a report.
TEST_F(UndoEngine, ScriptThatDoesNotFitIsRefusedBeforeAnyChange)
{
    const std::string folder = "K:\\ky-undo-room";
    harness::RemoveTree(folder);
    ULARGE_INTEGER free = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA("K:\\", &free, nullptr, nullptr));
    MakeFolders(folder + "\\payload");
    HANDLE huge = CreateFileA((folder + "\\payload\\huge.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                              nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, huge);
    LARGE_INTEGER size;
    size.QuadPart = static_cast<LONGLONG>(free.QuadPart + (1ULL << 30));
    EXPECT_TRUE(SetFilePointerEx(huge, size, nullptr, FILE_BEGIN) && SetEndOfFile(huge));
    CloseHandle(huge);
    const std::string script = folder + "\\room.xml";
    WriteText(script, "<script product=\"Room Check\" installdir=\"target\">\n"
                      "  <mkdir path=\"{installdir}\\marker\"/>\n"
                      "  <regset key=\"HKCU\\Software\\KyEngineTest\" name=\"Mode\" value=\"new\"/>\n"
                      "  <copy from=\"payload\\huge.bin\" to=\"{installdir}\\huge.bin\"/>\n"
                      "</script>\n");
    struct Case { const char* what; int mode; };
    const Case cases[] = {{"windowed", kExecWindowed}, {"quiet", kExecQuiet}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MachineState before = Capture(folder + "\\target", HKEY_CURRENT_USER, kTestKey);
        host.SetMode(c.mode);
        RunResult r = host.Run(script);
        ASSERT_EQ(1, r.notices);
        EXPECT_EQ(kTaskFailed, r.wParam);
        std::vector<std::string> told;
        for (const MessageBoxSeen& box : r.boxes)
            told.push_back(box.text);
        EXPECT_EQ(c.mode == kExecQuiet ? r.boxes.size() : r.reports.size(), 0u);
        if (c.mode == kExecQuiet)
            told = r.reports;
        ASSERT_EQ(1u, told.size());
        EXPECT_NE(std::string::npos, told[0].find("not enough room on K:\\")) << told[0];
        EXPECT_NE(std::string::npos, told[0].find("Needed: " + worklane::SizeText(size.QuadPart))) << told[0];
        EXPECT_NE(std::string::npos, told[0].find("\nFree: ")) << told[0];
        ExpectSame(before, Capture(folder + "\\target", HKEY_CURRENT_USER, kTestKey));
        EXPECT_FALSE(harness::FileExists(folder + "\\target"));
    }
    harness::RemoveTree(folder);
}

// In quiet mode nobody is asked: a file in use stops the run as a
// failure (nobody cancelled it), the run is undone, and the report names
// the file.
TEST_F(UndoEngine, QuietRunFailsOnAFileInUse)
{
    std::string script = Script("quiet.xml",
        "  <regset key=\"HKCU\\Software\\KyEngineTest\" name=\"Mode\" value=\"new\"/>\n"
        "  <copy from=\"payload\\readme.txt\" to=\"{installdir}\\readme.txt\"/>\n");
    MachineState before = State();
    HANDLE lock = CreateFileA((target + "\\readme.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    host.SetMode(kExecQuiet);
    RunResult r = host.Run(script);
    CloseHandle(lock);
    ASSERT_EQ(1, r.notices);
    EXPECT_EQ(kTaskFailed, r.wParam);
    EXPECT_TRUE(r.boxes.empty());
    ASSERT_EQ(1u, r.reports.size());
    EXPECT_NE(std::string::npos, r.reports[0].find(target + "\\readme.txt is in use")) << r.reports[0];
    ExpectSame(before, State());
}

// The engine's host process is killed while it copies a large tree: the
// next run, of any script, first undoes everything the killed one did.
TEST_F(UndoEngine, RunKilledMidCopyIsUndoneByTheNextRun)
{
    WriteBigTree(10, 24ULL << 20);
    std::string killed = Script("killed.xml",
        "  <regset key=\"HKCU\\Software\\KyEngineTest\" name=\"Mode\" value=\"new\"/>\n"
        "  <regdelete key=\"HKCU\\Software\\KyEngineTest\\Tree\"/>\n"
        "  <copy from=\"payload\\readme.txt\" to=\"{installdir}\\readme.txt\"/>\n"
        "  <delete path=\"{installdir}\\old\"/>\n"
        "  <copy from=\"payload\\big\" to=\"{installdir}\\big\"/>\n");
    std::string next = Script("next.xml",
        "  <regset key=\"HKCU\\Software\\KyEngineTestNext\" name=\"Seen\" value=\"yes\"/>\n");
    MachineState before = State();

    harness::Process runner;
    ASSERT_TRUE(StartRunner(runner, killed));
    bool midCopy = harness::WaitFor([&] { return FolderNames(target + "\\big").size() >= 3; }, 30000);
    runner.Kill();
    ASSERT_TRUE(midCopy);
    EXPECT_TRUE(harness::FileExists(worklane::Journal::DefaultPath()));
    EXPECT_EQ("the new readme", ReadText(target + "\\readme.txt"));

    host.SetMode(kExecQuiet);
    RunResult r = host.Run(next);
    ASSERT_EQ(1, r.notices);
    EXPECT_EQ(kTaskDone, r.wParam);
    ASSERT_EQ(1u, r.reports.size());
    EXPECT_NE(std::string::npos, r.reports[0].find("was interrupted")) << r.reports[0];
    EXPECT_EQ(std::string::npos, r.reports[0].find("could not be undone")) << r.reports[0];
    EXPECT_EQ("yes", ReadValue(HKEY_CURRENT_USER, "Software\\KyEngineTestNext", "Seen"));
    ExpectSame(before, State());
}

// While one run copies a large tree, runs started beside it are refused
// (in a box, or as a report in quiet mode) and change nothing; the first
// finishes whole.
TEST_F(UndoEngine, SecondRunIsRefusedWhileTheFirstGoesOn)
{
    WriteBigTree(16, 24ULL << 20);
    std::string first = Script("first.xml", "  <copy from=\"payload\\big\" to=\"{installdir}\\big\"/>\n");
    std::string second = Script("second.xml",
        "  <regset key=\"HKCU\\Software\\KyEngineTestNext\" name=\"Seen\" value=\"yes\"/>\n");
    harness::Process runner;
    ASSERT_TRUE(StartRunner(runner, first));
    ASSERT_TRUE(harness::WaitFor([&] { return harness::FileExists(target + "\\big"); }, 30000));

    struct Case { const char* what; int mode; };
    const Case cases[] = {{"windowed", kExecWindowed}, {"quiet", kExecQuiet}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.SetMode(c.mode);
        RunResult r = host.Run(second);
        ASSERT_EQ(1, r.notices);
        EXPECT_EQ(kTaskBusy, r.wParam);
        std::string told = c.mode == kExecQuiet ? (r.reports.empty() ? "" : r.reports[0])
                                                : (r.boxes.empty() ? "" : r.boxes[0].text);
        EXPECT_EQ(1u, r.boxes.size() + r.reports.size());
        EXPECT_NE(std::string::npos, told.find("Another setup is already running")) << told;
        EXPECT_EQ("<missing>", ReadValue(HKEY_CURRENT_USER, "Software\\KyEngineTestNext", "Seen"));
    }
    EXPECT_TRUE(runner.Running()) << "the first run ended (" << runner.ExitCode()
                                  << ") before the second was tried; copied so far: "
                                  << FolderNames(target + "\\big").size();
    ASSERT_TRUE(runner.WaitExit(60000));
    EXPECT_EQ(kTaskDone, runner.ExitCode());
    EXPECT_EQ(Snapshot(scratch / "payload\\big"), Snapshot(target + "\\big"));
}

// A journal found at the start of a run: one left unfinished is undone;
// one whose run finished well (killed while removing what it had set
// aside) only has the rest of that removed.
TEST_F(UndoEngine, LeftOverJournalIsUndoneOrFinished)
{
    const std::string made = scratch / "made.txt";
    const std::string place = scratch / "place.txt";
    std::string next = Script("next.xml",
        "  <regset key=\"HKCU\\Software\\KyEngineTestNext\" name=\"Seen\" value=\"yes\"/>\n");
    struct Case {
        const char* what;
        bool committed;
        const char* madeAfter;
        const char* placeAfter;
        const char* asideAfter;
        bool told;
    };
    const Case cases[] = {
        {"left unfinished", false, "<missing>", "the earlier file", "<missing>", true},
        {"finished well", true, "made by the run", "<missing>", "<missing>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(made, "made by the run");
        DeleteFileA(place.c_str());
        std::string aside;
        const std::string path = worklane::Journal::DefaultPath();
        {
            worklane::Journal journal(path);
            std::string problem;
            ASSERT_TRUE(journal.Begin(problem)) << problem;
            aside = worklane::AsideName(place, journal.RunId(), journal.NextAsideNumber());
            WriteText(aside, "the earlier file");
            ASSERT_TRUE(journal.Add(worklane::SetAside{place, aside}, true, problem)) << problem;
            ASSERT_TRUE(journal.Add(worklane::FileMade{made}, false, problem)) << problem;
            if (c.committed) {
                ASSERT_TRUE(journal.Add(worklane::Committed{}, true, problem)) << problem;
            }
        }  // closed, not removed: as a killed run leaves it
        host.SetMode(kExecQuiet);
        RunResult r = host.Run(next);
        ASSERT_EQ(1, r.notices);
        EXPECT_EQ(kTaskDone, r.wParam);
        EXPECT_EQ(c.madeAfter, ReadText(made));
        EXPECT_EQ(c.placeAfter, ReadText(place));
        EXPECT_EQ(c.asideAfter, ReadText(aside));
        EXPECT_EQ(c.told, Contains(r.reports, "was interrupted") != "<none>");
        EXPECT_FALSE(harness::FileExists(path));
        DeleteFileA(aside.c_str());
    }
}

}  // namespace
}  // namespace enginetest
