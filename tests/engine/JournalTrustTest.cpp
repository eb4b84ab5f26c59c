// Journals the engine did not write, or that were spoiled: planted by
// someone else (no seal, another key, another owner, world-writable, a
// folder in the way), forged with the machine's own key but naming what no
// run would change, and a fuzzed set. None is obeyed, each is kept aside
// and told, nothing on the machine changes, and the runs after it go on.
#include "engine/Journal.h"
#include "engine/RunRules.h"
#include "engine/ScriptRun.h"
#include "support/AccessRules.h"
#include "tests/engine/EngineHost.h"

#include <aclapi.h>
#include <gtest/gtest.h>

#include <random>

namespace enginetest {
namespace {

using worklane::Change;

const std::string kJournal = worklane::Journal::DefaultPath();
const std::string kHome = kJournal.substr(0, kJournal.rfind('\\'));
const char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

class NoWindow final : public worklane::StepObserver {
public:
    void Phase(const std::string&, ULONGLONG, bool) override {}
    void Item(const std::string&) override {}
    void Advance(ULONGLONG) override {}
    bool Cancelled() override { return false; }
    Answer FileInUse(const std::string&) override { return Answer::Cancel; }
};

// The machine's journal key, as only an administrator can read it (the
// tests run as one): to forge records that authenticate.
worklane::JournalKey MachineKey()
{
    {
        worklane::Journal journal(kJournal);
        std::string problem;
        journal.Begin(problem);
        journal.Remove();
    }
    std::string bytes = ReadText(kHome + "\\journal.key");
    worklane::JournalKey key;
    if (bytes.size() == worklane::kJournalKeySize)
        memcpy(key.bytes, bytes.data(), bytes.size());
    return key;
}

std::string Sealed(const worklane::JournalKey& key, const worklane::RunId& run, const std::vector<Change>& changes)
{
    std::string bytes = worklane::EncodeHeader(key, run);
    DWORD place = 0;
    for (const Change& c : changes)
        bytes += worklane::EncodeRecord(key, run, ++place, c);
    return bytes;
}

// A journal of the earlier layout: unsealed records, a length and a
// checksum each, as the version before this one wrote them.
std::string EarlierLayout(const std::vector<std::pair<BYTE, std::vector<std::string>>>& records)
{
    auto put = [](std::string& out, DWORD n) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>(n >> (8 * i)));
    };
    std::string bytes;
    for (const auto& r : records) {
        std::string body(1, static_cast<char>(r.first));
        put(body, static_cast<DWORD>(r.second.size()));
        for (const std::string& f : r.second) {
            put(body, static_cast<DWORD>(f.size()));
            body += f;
        }
        DWORD h = 2166136261u;
        for (char c : body)
            h = (h ^ static_cast<BYTE>(c)) * 16777619u;
        put(bytes, static_cast<DWORD>(body.size()));
        put(bytes, h);
        bytes += body;
    }
    return bytes;
}

// Hands a file to another Unix user (Wine then shows another owner) and
// waits until the change shows through a handle.
bool GiveToAnotherUser(const std::string& path)
{
    using UnixName = char*(CDECL*)(LPCWSTR);
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    char* name = unixName ? unixName(wide) : nullptr;
    if (!name)
        return false;
    std::string command = "/bin/chown 65534 \"" + std::string(name) + "\"";
    HeapFree(GetProcessHeap(), 0, name);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return harness::WaitFor([&] {
        HANDLE file = CreateFileA(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        bool changed = file != INVALID_HANDLE_VALUE && !trust::HandleOnlyAdministratorsMayChange(file);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return changed;
    }, 5000);
}

bool OpenToEveryone(const std::string& path)
{
    EXPLICIT_ACCESSA all = {};
    all.grfAccessPermissions = GENERIC_ALL;
    all.grfAccessMode = SET_ACCESS;
    all.grfInheritance = NO_INHERITANCE;
    all.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    all.Trustee.ptstrName = const_cast<char*>("EVERYONE");
    PACL acl = nullptr;
    if (SetEntriesInAclA(1, &all, nullptr, &acl) != ERROR_SUCCESS)
        return false;
    DWORD e = SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, acl, nullptr);
    LocalFree(acl);
    return e == ERROR_SUCCESS;
}

// What was kept for support: the text names it in quotes after "kept as".
std::string KeptPath(const std::string& text)
{
    size_t at = text.find("kept as \"");
    if (at == std::string::npos)
        return std::string();
    at += 9;
    return text.substr(at, text.find('"', at) - at);
}

// Removes what earlier cases kept aside, in the folder and beside it.
void ClearKept()
{
    for (const std::string& name : FolderNames(kHome)) {
        if (name != "journal.key")
            harness::RemoveTree(kHome + "\\" + name);
    }
    const std::string above = kHome.substr(0, kHome.rfind('\\'));
    for (const std::string& name : FolderNames(above)) {
        if (name.compare(0, 9, "Worklane.") == 0)
            harness::RemoveTree(above + "\\" + name);
    }
}

class JournalTrust : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearKept();
        key = MachineKey();
        for (size_t i = 0; i < worklane::kRunIdSize; ++i)
            run.bytes[i] = static_cast<uint8_t>(0x31 + i);
        WriteText(next, "<script product=\"Trust Check\" installdir=\"target\">\n"
                        "  <regset key=\"HKCU\\Software\\KyEngineTestNext\" name=\"Seen\" value=\"yes\"/>\n"
                        "</script>\n");
    }
    void TearDown() override
    {
        ClearKept();
        harness::RegDeleteKeyTree(HKEY_CURRENT_USER, "Software\\KyEngineTestNext");
    }

    ScratchFolder scratch{"ky-journal-trust"};
    std::string next = scratch / "next.xml";
    worklane::JournalKey key;
    worklane::RunId run;
};

// Each attack of the list, planted where the journal goes: refused, kept
// aside, told in the quiet run's report, nothing changed, and the run it
// came before goes on.
TEST_F(JournalTrust, PlantedJournalsAreRefusedKeptAndTold)
{
    const std::string victim = "C:\\windows\\victim.txt";
    const std::string systemDll = "C:\\windows\\system32\\ky-planted.dll";
    const std::string planted = scratch / "planted.dll";
    const std::string unrelated = scratch / "unrelated";
    const std::string windowsFolder = "C:\\windows\\ky-planted-folder";
    const std::string place = scratch / "place";
    worklane::JournalKey otherKey = key;
    otherKey.bytes[3] ^= 0x55;
    const DWORD shortRun = run.Short();
    const std::string ownAside = worklane::AsideName(place, shortRun, 1);
    const Change runValue = worklane::ValueSet{{worklane::RegRoot::LocalMachine, kRunKey}, true, "KyPlanted", true,
                                               REG_SZ, std::string("C:\\evil.exe", 12)};

    enum class Plant { Journal, JournalOfAnotherUser, JournalOpenToEveryone, FolderOpenToEveryone, FolderAsJournal,
                       FileAsFolder, HugeJournal };
    struct Case {
        const char* what;
        Plant plant;
        std::string bytes;
        const char* told;
    };
    const std::string victimJournal = Sealed(key, run, {worklane::FileMade{victim}});
    const Case cases[] = {
        {"a file made in the Windows folder, earlier layout", Plant::Journal,
         EarlierLayout({{1, {"1"}}, {3, {victim}}}), "does not carry this computer's seal"},
        {"a file made in the Windows folder, sealed with another key", Plant::Journal,
         Sealed(otherKey, run, {worklane::FileMade{victim}}), "does not carry this computer's seal"},
        {"a planted DLL set aside into system32, unsealed", Plant::Journal,
         EarlierLayout({{1, {"1"}}, {4, {systemDll, planted}}}), "does not carry this computer's seal"},
        {"a planted DLL set aside into system32, sealed", Plant::Journal,
         Sealed(key, run, {worklane::SetAside{systemDll, planted}}), "would set"},
        {"a forged commit over an unrelated tree, sealed", Plant::Journal,
         Sealed(key, run, {worklane::SetAside{place, unrelated}, worklane::Committed{}}), "would set"},
        {"a forged commit with another run's aside name, sealed", Plant::Journal,
         Sealed(key, run, {worklane::SetAside{place, worklane::AsideName(place, shortRun + 1, 1)},
                           worklane::Committed{}}), "would set"},
        {"a Run value, sealed with another key", Plant::Journal, Sealed(otherKey, run, {runValue}),
         "does not carry this computer's seal"},
        {"a Windows folder removed, sealed with another key", Plant::Journal,
         Sealed(otherKey, run, {worklane::FolderMade{windowsFolder}}), "does not carry this computer's seal"},
        {"a device name, sealed", Plant::Journal, Sealed(key, run, {worklane::FileMade{scratch / "NUL"}}),
         "not a plain full path"},
        {"a sealed journal owned by another user", Plant::JournalOfAnotherUser, victimJournal,
         "could have been written by others"},
        {"a sealed journal everyone may write", Plant::JournalOpenToEveryone, victimJournal,
         "could have been written by others"},
        {"a sealed journal in a folder everyone may write", Plant::FolderOpenToEveryone, victimJournal,
         "could be changed by others than the administrators"},
        {"a folder named like the journal", Plant::FolderAsJournal, "", "a folder stands where"},
        {"a file named like the journal's folder", Plant::FileAsFolder, "",
         "could be changed by others than the administrators"},
        {"a journal larger than any run writes", Plant::HugeJournal, "", "larger than any run writes"},
    };
    EngineHost host;
    ASSERT_TRUE(host.Load());
    host.SetMode(kExecQuiet);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearKept();
        WriteText(victim, "the victim");
        WriteText(planted, "MZ planted");
        WriteText(unrelated + "\\deep\\a.txt", "unrelated");
        WriteText(ownAside, "kept by nobody");
        MakeFolders(windowsFolder);
        const std::vector<std::string> unrelatedBefore = Snapshot(unrelated);
        switch (c.plant) {
        case Plant::FileAsFolder:
            harness::RemoveTree(kHome);
            WriteText(kHome, "a file where the folder goes");
            break;
        case Plant::FolderAsJournal:
            MakeFolders(kJournal + "\\inside");
            break;
        case Plant::HugeJournal: {
            HANDLE huge = CreateFileA(kJournal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            LARGE_INTEGER size;
            size.QuadPart = static_cast<LONGLONG>(worklane::kMostJournalBytes) + 1;
            ASSERT_TRUE(SetFilePointerEx(huge, size, nullptr, FILE_BEGIN) && SetEndOfFile(huge));
            CloseHandle(huge);
            break;
        }
        default:
            harness::WriteFile(kJournal, c.bytes);
            break;
        }
        bool ready = c.plant == Plant::JournalOfAnotherUser    ? GiveToAnotherUser(kJournal)
                       : c.plant == Plant::JournalOpenToEveryone ? OpenToEveryone(kJournal)
                       : c.plant == Plant::FolderOpenToEveryone  ? OpenToEveryone(kHome)
                                                                 : true;
        ASSERT_TRUE(ready);

        RunResult r = host.Run(next);
        ASSERT_EQ(1, r.notices);
        EXPECT_EQ(kTaskDone, r.wParam) << "a later run was blocked";
        EXPECT_EQ("yes", ReadValue(HKEY_CURRENT_USER, "Software\\KyEngineTestNext", "Seen"));
        std::string told;
        for (const std::string& report : r.reports)
            told += report + "\n";
        EXPECT_NE(std::string::npos, told.find(c.told)) << told;
        const std::string kept = KeptPath(told);
        EXPECT_TRUE(!kept.empty() && harness::FileExists(kept)) << told;
        EXPECT_FALSE(harness::FileExists(kJournal) && !IsFolder(kJournal) && ReadText(kJournal) == c.bytes);

        EXPECT_EQ("the victim", ReadText(victim));
        EXPECT_FALSE(harness::FileExists(systemDll));
        EXPECT_EQ("MZ planted", ReadText(planted));
        EXPECT_EQ(unrelatedBefore, Snapshot(unrelated));
        EXPECT_EQ("kept by nobody", ReadText(ownAside));
        EXPECT_EQ("<missing>", ReadValue(HKEY_LOCAL_MACHINE, kRunKey, "KyPlanted"));
        EXPECT_TRUE(IsFolder(windowsFolder));
        harness::RegDeleteKeyTree(HKEY_CURRENT_USER, "Software\\KyEngineTestNext");
    }
    DeleteFileA(victim.c_str());
    RemoveDirectoryA(windowsFolder.c_str());
    EXPECT_TRUE(host.Unload());
}

// Truncations, bit flips and random records that authenticate (forged
// with the machine's key, so that only the checks of each record stand
// between them and the machine): no crash, no journal left in the way of
// the next run, and nothing outside the test's own folder and key touched.
TEST_F(JournalTrust, FuzzedJournalsNeverBlockALaterRun)
{
    const std::string place = scratch / "place.txt";
    const std::string made = scratch / "made.txt";
    const DWORD shortRun = run.Short();
    const worklane::RegPlace fuzzKey{worklane::RegRoot::CurrentUser, "Software\\KyFuzz"};
    const std::vector<Change> base = {
        worklane::FolderMade{scratch / "dir"},
        worklane::SetAside{place, worklane::AsideName(place, shortRun, 1)},
        worklane::FileMade{place},
        worklane::FileMade{made},
        worklane::ValueSet{fuzzKey, true, "v", true, REG_SZ, std::string("earlier", 8)},
        worklane::KeyMade{{worklane::RegRoot::CurrentUser, "Software\\KyFuzz\\made"}},
        worklane::KeyDeleted{{worklane::RegRoot::CurrentUser, "Software\\KyFuzz\\gone"}, {{"", {{"x", REG_SZ, "y"}}}}},
        worklane::Undone{4},
    };
    std::mt19937 random(4242);
    auto anyText = [&](size_t most) {
        std::string s(std::uniform_int_distribution<size_t>(0, most)(random), '\0');
        for (char& ch : s)
            ch = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        return s;
    };
    // A record of any kind, its fields partly the test's own paths and
    // keys, partly random bytes.
    auto anyRecord = [&]() -> Change {
        std::string path = random() % 2 ? scratch / ("r" + std::to_string(random() % 8)) : anyText(20);
        std::string aside = random() % 2 ? worklane::AsideName(path, shortRun, random() % 3 + 1) : anyText(20);
        worklane::RegPlace key = fuzzKey;
        if (random() % 2)
            key.subkey += "\\" + anyText(6);
        switch (random() % 8) {
        case 0:
            return worklane::FolderMade{path};
        case 1:
            return worklane::FileMade{path};
        case 2:
            return worklane::SetAside{path, aside};
        case 3:
            return worklane::ValueSet{key, random() % 2 == 0, anyText(4), random() % 2 == 0,
                                      static_cast<DWORD>(random() % 12), anyText(16)};
        case 4:
            return worklane::KeyMade{key};
        case 5:
            return worklane::KeyDeleted{key, {{random() % 2 ? std::string() : anyText(5), {{anyText(3), REG_SZ, "d"}}}}};
        case 6:
            return worklane::Committed{};
        default:
            return worklane::Undone{static_cast<DWORD>(random() % 12)};
        }
    };

    int crashes = 0, blocked = 0, refused = 0, keptAfterUndo = 0, undoneWhole = 0;
    struct Kind { const char* what; int count; };
    const Kind kinds[] = {{"truncated", 100}, {"bit flips", 100}, {"random records, sealed", 100}};
    for (const Kind& kind : kinds) {
        for (int i = 0; i < kind.count; ++i) {
            ClearKept();
            WriteText(place + ".seed", "x");
            std::string bytes = Sealed(key, run, base);
            if (kind.what[0] == 't') {
                bytes.resize(std::uniform_int_distribution<size_t>(0, bytes.size())(random));
            } else if (kind.what[0] == 'b') {
                int flips = std::uniform_int_distribution<int>(1, 8)(random);
                for (int f = 0; f < flips; ++f)
                    bytes[random() % bytes.size()] ^= static_cast<char>(1 << (random() % 8));
            } else {
                std::vector<Change> changes;
                int count = std::uniform_int_distribution<int>(1, 12)(random);
                for (int n = 0; n < count; ++n)
                    changes.push_back(anyRecord());
                bytes = Sealed(key, run, changes);
            }
            harness::WriteFile(kJournal, bytes);
            NoWindow observer;
            worklane::Recovery recovery;
            try {
                recovery = worklane::RecoverLeftOver(kJournal, observer);
            } catch (...) {
                ++crashes;
            }
            if (recovery.text.find("not followed") != std::string::npos)
                ++refused;
            else if (!recovery.text.empty())
                ++keptAfterUndo;
            else
                ++undoneWhole;
            worklane::Journal later(kJournal);
            std::string problem;
            if (harness::FileExists(kJournal) || !later.Begin(problem))
                ++blocked;
            later.Remove();
        }
    }
    printf("fuzzed journals: %d crashes, %d later runs blocked; %d refused, %d undone in part and kept, %d undone "
           "whole\n", crashes, blocked, refused, keptAfterUndo, undoneWhole);
    EXPECT_EQ(0, crashes);
    EXPECT_EQ(0, blocked);
    EXPECT_GT(refused, 0);
    EXPECT_GT(undoneWhole, 0);
    harness::RegDeleteKeyTree(HKEY_CURRENT_USER, "Software\\KyFuzz");
}

}  // namespace
}  // namespace enginetest
