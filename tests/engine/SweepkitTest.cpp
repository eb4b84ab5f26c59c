// Sweepkit.dll started through the real rundll32, the way the front end
// starts it: the program goes once it has ended, then the library and the
// folder if nothing else is left in it; given any other path it touches
// nothing. Every rundll32 these tests start, and every one those start,
// is waited for and, should it hang, ended by its handle.
#include "tests/engine/TestFiles.h"

#include <tlhelp32.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <thread>

namespace enginetest {
namespace {

// The files get 20 seconds to disappear; the processes then get up to 45 of their own before they
// are terminated.
constexpr DWORD kGoneWithinMs = 20000;
constexpr DWORD kRundllLimitMs = 45000;

std::string Rundll32()
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    return std::string(system) + "\\rundll32.exe";
}

// Tests call this before and after a sweep and look at the difference, so copies left by an
// earlier run do not count.
std::vector<std::string> TempCopies()
{
    std::vector<std::string> names;
    for (const std::string& n : FolderNames(TempFolder())) {
        // More than 7 characters means at least one between the prefix and the ending; swk.tmp
        // alone has exactly 7.
        if (n.size() > 7 && n.compare(0, 3, "swk") == 0 && n.compare(n.size() - 4, 4, ".tmp") == 0)
            names.push_back(TempFolder() + "\\" + n);
    }
    return names;
}

std::string Lower(std::string s)
{
    // Works in place on the by-value copy, so the caller's string keeps its case.
    CharLowerBuffA(&s[0], static_cast<DWORD>(s.size()));
    return s;
}

// The files the system is to delete at the next restart.
std::string PendingDeletes()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::string();
    DWORD size = 0;
    // Called without a buffer to learn the size; if the value does not exist, size stays 0 and the
    // result is empty.
    RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, nullptr, &size);
    std::string value(size, '\0');
    if (size == 0 || RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(&value[0]), &size) != ERROR_SUCCESS)
        value.clear();
    RegCloseKey(key);
    // The value holds many zero-terminated strings in a row. With line breaks for the zeros, a
    // search for a path plus a line break matches only where an entry ends.
    std::replace(value.begin(), value.end(), '\0', '\n');
    return Lower(value);
}

// One rundll32 started by a test, and the rundll32 it starts in turn.
class Rundll {
public:
    // The current folder matters, because one form of the command line names the library without a
    // path. If the start fails the list stays empty, which Started reports.
    Rundll(const std::string& arguments, const std::string& currentDir)
    {
        std::string line = Rundll32() + " " + arguments;
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, currentDir.c_str(), &si, &pi)) {
            CloseHandle(pi.hThread);
            // The handle is kept open until the end: Windows does not reuse a process id while a
            // handle to the process exists, and Adopt matches children by that id.
            m_processes.push_back({pi.dwProcessId, pi.hProcess});
        }
    }
    // Also covers a test that returned early from an ASSERT. After an explicit WaitForAll the list
    // is empty and this returns at once.
    ~Rundll() { EXPECT_TRUE(WaitForAll(kRundllLimitMs)) << "a rundll32 had to be ended"; }
    Rundll(const Rundll&) = delete;
    Rundll& operator=(const Rundll&) = delete;

    // Meaningful only before WaitForAll, which empties the list.
    bool Started() const { return !m_processes.empty(); }

    // Waits, watching for the second rundll32, until every one has ended;
    // at the limit ends the rest by handle and says false.
    bool WaitForAll(DWORD limitMs)
    {
        DWORD start = GetTickCount();
        for (;;) {
            // Children are looked for before the ended processes are counted: a second rundll32
            // still carries its parent's id after the parent has ended, and would otherwise be
            // missed.
            Adopt();
            bool running = false;
            for (const Process& p : m_processes)
                running = running || WaitForSingleObject(p.handle, 0) == WAIT_TIMEOUT;
            if (!running)
                break;
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
            // 0x10 gives 32 ms.
            if (GetTickCount() - start >= limitMs) {
                for (const Process& p : m_processes)
                    TerminateProcess(p.handle, 1);
                Close();
                return false;
            }
            Sleep(20);
        }
        Close();
        return true;
    }

    // Waits until none of paths exists any more, watching for the second
    // rundll32 meanwhile.
    bool WaitUntilGone(const std::vector<std::string>& paths, DWORD ms)
    {
        DWORD start = GetTickCount();
        for (;;) {
            // A process that has ended is no longer in the snapshot, so the second rundll32 has to
            // be picked up while it runs, even when files are all that is waited for.
            Adopt();
            bool any = false;
            for (const std::string& p : paths)
                any = any || harness::FileExists(p);
            if (!any)
                return true;
            // Nothing is terminated here; the processes stay listed for the WaitForAll that
            // follows.
            if (GetTickCount() - start >= ms)
                return false;
            Sleep(20);
        }
    }

    // Has the first rundll32 ended (whatever it started may still run)?
    bool FirstEnded(DWORD waitMs)
    {
        // The constructor adds its own process before any child, so index 0 is the first rundll32.
        // An empty list counts as ended.
        return m_processes.empty() || WaitForSingleObject(m_processes[0].handle, waitMs) == WAIT_OBJECT_0;
    }

private:
    struct Process {
        DWORD pid;
        HANDLE handle;
    };

    // Adds to the list each running rundll32 whose parent is already on it. Since a child found
    // this way can itself be a parent, repeated calls follow the whole chain.
    void Adopt()
    {
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snap == INVALID_HANDLE_VALUE)
            return;
        PROCESSENTRY32 entry = {};
        // Process32First fails unless the size is filled in.
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snap, &entry); more; more = Process32Next(snap, &entry)) {
            bool known = false, child = false;
            for (const Process& p : m_processes) {
                known = known || p.pid == entry.th32ProcessID;
                child = child || p.pid == entry.th32ParentProcessID;
            }
            // Only rundll32 counts: the first window in the prefix may
            // also start Wine's own desktop process under ours.
            if (known || !child || lstrcmpiA(entry.szExeFile, "rundll32.exe") != 0)
                continue;
            // The two rights are what WaitForAll needs, to wait and to terminate. A process that
            // cannot be opened stays unknown, so the next call tries it again.
            HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
            if (h)
                m_processes.push_back({entry.th32ProcessID, h});
        }
        CloseHandle(snap);
    }

    void Close()
    {
        for (const Process& p : m_processes)
            CloseHandle(p.handle);
        m_processes.clear();
    }

    std::vector<Process> m_processes;
};

// A folder holding Sweepkit.dll and a program beside it.
struct Installed {
    // The order of these members matters: folder is built from scratch, then library and program
    // from folder.
    ScratchFolder scratch{"ky-sweep"};
    std::string folder;
    std::string library;
    std::string program;

    Installed(const std::string& folderName, const std::string& programName)
        : folder(scratch / folderName), library(folder + "\\Sweepkit.dll"), program(folder + "\\" + programName)
    {
        MakeFolders(folder);
        CopyFileA((TestBinFolder() + "\\Sweepkit.dll").c_str(), library.c_str(), FALSE);
        // The sleeper is a real executable, so it can lie there as a plain file or be run and so
        // lock itself against deletion.
        CopyFileA((TestBinFolder() + "\\engine_sleeper.exe").c_str(), program.c_str(), FALSE);
    }

    // rundll32.exe sweepkit.dll,_Sweepkit@16 <program>, started in the folder.
    std::string FormA(const std::string& path) const { return "sweepkit.dll,_Sweepkit@16 " + path; }
    // rundll32.exe "<folder>\Sweepkit.dll",_Sweepkit@16 <program>.
    std::string FormB(const std::string& path) const { return "\"" + library + "\",_Sweepkit@16 " + path; }
};

// The one temporary copy a sweep made is left for the next restart; the
// test deletes it itself once it is free.
void ExpectCopyScheduledAndRemoveIt(const std::vector<std::string>& before)
{
    std::vector<std::string> copies;
    for (const std::string& c : TempCopies()) {
        // Whatever was there before the sweep is not its copy.
        if (std::find(before.begin(), before.end(), c) == before.end())
            copies.push_back(c);
    }
    // Exactly one is expected, and the test function must not go on to copies[0] without it.
    ASSERT_EQ(1u, copies.size());
    // PendingDeletes returns lower case, so the path is lowered too; the line break makes the
    // match reach the end of the entry.
    EXPECT_NE(std::string::npos, PendingDeletes().find(Lower(copies[0]) + "\n"))
        << copies[0] << " not in\n" << PendingDeletes();
    // A library in use cannot be deleted, so callers come here after every rundll32 has ended.
    EXPECT_TRUE(DeleteFileA(copies[0].c_str())) << copies[0];
}

// Both ways of naming the library are tried, with and without spaces in the paths and once with
// the program in quotes.
TEST(Sweepkit, RemovesProgramLibraryAndEmptyFolder)
{
    struct Case {
        const char* what;
        const char* folderName;
        const char* programName;
        bool formA;
        bool quoted;
    };
    const Case cases[] = {
        {"form A", "sweep-a", "KyInstall.exe", true, false},
        {"form B", "sweep-b", "KyInstall.exe", false, false},
        {"spaces, form A", "Corvalene Sweep Test", "Ky Install.exe", true, false},
        {"spaces, form B, quoted program", "Corvalene Sweep Test", "Ky Install.exe", false, true},
    };
    for (const Case& c : cases) {
        Installed installed(c.folderName, c.programName);
        // Taken before the start, or the sweep's own copy would count as an old one.
        std::vector<std::string> before = TempCopies();
        std::string path = c.quoted ? "\"" + installed.program + "\"" : installed.program;
        {
            // Form A finds the library through the current folder, so it also covers a rundll32
            // started in the very folder that has to go. Form B names the full path and starts
            // elsewhere.
            Rundll run(c.formA ? installed.FormA(path) : installed.FormB(path),
                       c.formA ? installed.folder : TempFolder());
            ASSERT_TRUE(run.Started()) << c.what;
            // On failure the three digits tell which of program, library and folder is still
            // there.
            EXPECT_TRUE(run.WaitUntilGone({installed.program, installed.library, installed.folder}, kGoneWithinMs))
                << c.what << ": " << harness::FileExists(installed.program) << harness::FileExists(installed.library)
                << harness::FileExists(installed.folder);
            EXPECT_TRUE(run.WaitForAll(kRundllLimitMs)) << c.what;
        }
        ExpectCopyScheduledAndRemoveIt(before);
    }
}

// The program cannot be deleted while it runs; Sweepkit waits for it.
TEST(Sweepkit, WaitsUntilTheProgramHasEnded)
{
    Installed installed("sweep-wait", "KyInstall.exe");
    std::vector<std::string> before = TempCopies();
    // The sleeper takes its running time in milliseconds from the command line, here three
    // seconds.
    std::string line = "\"" + installed.program + "\" 3000";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION program = {};
    // Started with another current folder, so that the program's own process does not keep the
    // installed folder in use.
    ASSERT_TRUE(CreateProcessA(installed.program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                               TempFolder().c_str(), &si, &program));
    CloseHandle(program.hThread);
    {
        Rundll run(installed.FormA(installed.program), installed.folder);
        ASSERT_TRUE(run.Started());
        // Halfway through the program's three seconds: the sweep has had time to act, and the
        // program is still running.
        Sleep(1500);
        EXPECT_TRUE(harness::FileExists(installed.program));
        EXPECT_TRUE(harness::FileExists(installed.library));
        // The first stage must still be there waiting, not have given up.
        EXPECT_FALSE(run.FirstEnded(0));
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(program.hProcess, 10000));
        EXPECT_TRUE(run.WaitUntilGone({installed.program, installed.library, installed.folder}, kGoneWithinMs));
        EXPECT_TRUE(run.WaitForAll(kRundllLimitMs));
    }
    // If the program outlived the wait above, it is ended here so that it does not stay behind
    // after the test.
    if (WaitForSingleObject(program.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(program.hProcess, 1);
    CloseHandle(program.hProcess);
    ExpectCopyScheduledAndRemoveIt(before);
}

TEST(Sweepkit, KeepsAFolderThatHoldsMore)
{
    Installed installed("sweep-more", "KyInstall.exe");
    // One file that the sweep does not know is enough to keep the folder.
    WriteText(installed.folder + "\\notes.txt", "the user's own notes");
    std::vector<std::string> before = TempCopies();
    {
        Rundll run(installed.FormB(installed.program), TempFolder());
        EXPECT_TRUE(run.WaitUntilGone({installed.program, installed.library}, kGoneWithinMs));
        // The folder is judged only after every rundll32 has ended; before that it could still be
        // removed later.
        EXPECT_TRUE(run.WaitForAll(kRundllLimitMs));
    }
    EXPECT_TRUE(IsFolder(installed.folder));
    EXPECT_EQ("the user's own notes", ReadText(installed.folder + "\\notes.txt"));
    ExpectCopyScheduledAndRemoveIt(before);
}

// Given a path that is not a program beside it, Sweepkit deletes nothing,
// starts nothing and ends at once.
TEST(Sweepkit, TouchesNothingForAnyOtherPath)
{
    Installed installed("sweep-other", "KyInstall.exe");
    ScratchFolder elsewhere("ky-sweep-elsewhere");
    std::string foreign = elsewhere / "KyInstall.exe";
    // A copy with the same name and contents as the real program, so nothing but its folder can be
    // the reason for leaving it alone.
    CopyFileA(installed.program.c_str(), foreign.c_str(), FALSE);
    // Made before the listing is taken, so that it belongs to the state that must not change.
    MakeFolders(installed.folder + "\\image");
    struct Case { const char* what; std::string arguments; };
    const Case cases[] = {
        {"program in another folder", installed.FormB(foreign)},
        {"program in another folder, form A", installed.FormA(foreign)},
        {"the library itself", installed.FormB(installed.library)},
        {"a folder beside it", installed.FormB(installed.folder + "\\image")},
        {"a missing program", installed.FormB(installed.folder + "\\Missing.exe")},
        {"the folder itself", installed.FormB(installed.folder)},
        {"nothing", installed.FormB("")},
    };
    std::vector<std::string> before = TempCopies();
    std::vector<std::string> listing = Listing(installed.folder);
    for (const Case& c : cases) {
        Rundll run(c.arguments, installed.folder);
        ASSERT_TRUE(run.Started()) << c.what;
        // A refused call has nothing to wait for, so it gets 10 seconds and not the full limit.
        EXPECT_TRUE(run.WaitForAll(10000)) << c.what;
        EXPECT_EQ(listing, Listing(installed.folder)) << c.what;
        EXPECT_TRUE(harness::FileExists(foreign)) << c.what;
    }
    // The second stage runs from a temporary copy, so no new copy means that none was prepared.
    EXPECT_EQ(before, TempCopies());
}

// The second stage acts only on a file identical to itself.
TEST(Sweepkit, FinishingStageDeletesOnlyACopyOfItself)
{
    // Here the second stage is called directly, without the first. It is run from the installed
    // library and given three targets that must all stay, then from a copy and given the original.
    Installed installed("sweep-finish", "KyInstall.exe");
    std::string other = installed.folder + "\\Worklane.dll";
    CopyFileA((TestBinFolder() + "\\Worklane.dll").c_str(), other.c_str(), FALSE);
    struct Case { const char* what; std::string target; };
    const Case cases[] = {
        {"another library", other},
        {"the program", installed.program},
        {"itself", installed.library},
    };
    std::vector<std::string> listing = Listing(installed.folder);
    for (const Case& c : cases) {
        Rundll run("\"" + installed.library + "\",_SweepkitFinish@16 \"" + c.target + "\"", TempFolder());
        EXPECT_TRUE(run.WaitForAll(10000)) << c.what;
        EXPECT_EQ(listing, Listing(installed.folder)) << c.what;
    }

    // The copy lies in another folder, as the temporary one does in a real sweep, so the original
    // is not loaded and can be deleted.
    ScratchFolder copyFolder("ky-sweep-copy");
    std::string copy = copyFolder / "copy.tmp";
    CopyFileA(installed.library.c_str(), copy.c_str(), FALSE);
    {
        Rundll run("\"" + copy + "\",_SweepkitFinish@16 \"" + installed.library + "\"", TempFolder());
        // The result is checked after every process has ended, as the deletion may take several
        // tries.
        EXPECT_TRUE(run.WaitForAll(kRundllLimitMs));
    }
    EXPECT_FALSE(harness::FileExists(installed.library));
    EXPECT_TRUE(harness::FileExists(installed.program)) << "the folder still holds the program, so it stays";
    // The copy cannot delete itself while it is loaded, so it must be listed for the next restart.
    EXPECT_NE(std::string::npos, PendingDeletes().find(Lower(copy) + "\n"));
}

// The temporary copies there now, found by their pattern alone.
std::vector<std::string> CopiesNow()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((TempFolder() + "\\swk*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.push_back(TempFolder() + "\\" + found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// A watcher of the temporary folder that tries to put its own library in
// place of every new swk*.tmp from the moment it appears, as long as it is
// there, in every way a program of the same user has: copying over it,
// writing into it, moving another file over it, deleting it and making it
// again. Landed counts the tries that succeeded.
class Swapper {
public:
    explicit Swapper(const std::string& foreign) : m_foreign(foreign), m_bytes(harness::ReadFile(foreign))
    {
        for (const std::string& c : CopiesNow())
            m_old.insert(c);
        m_thread = std::thread([this] { Run(); });
    }
    ~Swapper() { Stop(); }
    Swapper(const Swapper&) = delete;
    Swapper& operator=(const Swapper&) = delete;

    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int Races() const { return m_races; }
    int Landed() const { return m_landed; }
    // Every copy that appeared while it watched (to remove afterwards).
    std::vector<std::string> Seen() const { return std::vector<std::string>(m_seen.begin(), m_seen.end()); }

private:
    void Run()
    {
        const std::string staged = TempFolder() + "\\ky-swapper-staged.dll";
        unsigned round = 0;
        while (!m_stop) {
            for (const std::string& c : CopiesNow()) {
                if (m_old.count(c))
                    continue;
                if (m_seen.insert(c).second)
                    ++m_races;
                m_landed += Attack(c, staged, round++) ? 1 : 0;
            }
        }
        DeleteFileA(staged.c_str());
    }

    bool Attack(const std::string& copy, const std::string& staged, unsigned round)
    {
        switch (round % 4) {
        case 0:
            return CopyFileA(m_foreign.c_str(), copy.c_str(), FALSE) != FALSE;
        case 1: {
            HANDLE f = CreateFileA(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
            if (f == INVALID_HANDLE_VALUE)
                return false;
            DWORD put = 0;
            bool done = SetEndOfFile(f) &&
                        WriteFile(f, m_bytes.data(), static_cast<DWORD>(m_bytes.size()), &put, nullptr) &&
                        put == m_bytes.size();
            CloseHandle(f);
            return done;
        }
        case 2:
            return CopyFileA(m_foreign.c_str(), staged.c_str(), FALSE) &&
                   MoveFileExA(staged.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING);
        default:
            return DeleteFileA(copy.c_str()) && CopyFileA(m_foreign.c_str(), copy.c_str(), TRUE);
        }
    }

    const std::string m_foreign;
    const std::string m_bytes;
    std::set<std::string> m_old;
    std::set<std::string> m_seen;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_races{0};
    std::atomic<int> m_landed{0};
    std::thread m_thread;
};

// The watcher swaps its library in for a copy that is only written and
// then started, as the second stage was started before; against the one
// Sweepkit writes, holds and checks it loses every time: its library is
// never loaded, and each sweep either finishes or leaves its files to the
// next restart.
TEST(Sweepkit, SwappedCopyIsNeverLoaded)
{
    const std::string marker = TempFolder() + "\\ky-swapped-loaded.txt";
    const std::string foreign = TestBinFolder() + "\\SwappedSweepkit.dll";
    const std::string library = TestBinFolder() + "\\Sweepkit.dll";
    ASSERT_TRUE(harness::FileExists(foreign));
    DeleteFileA(marker.c_str());

    int controls = 0;
    {
        Swapper swapper(foreign);
        for (int i = 0; i < 5 && !harness::FileExists(marker); ++i, ++controls) {
            std::string copy = TempFolder() + "\\swkC0FFEE" + std::to_string(i) + ".tmp";
            ASSERT_TRUE(CopyFileA(library.c_str(), copy.c_str(), FALSE));
            Rundll run("\"" + copy + "\",_SweepkitFinish@16 \"" + TempFolder() + "\\nothing-here.dll\"", TempFolder());
            EXPECT_TRUE(run.WaitForAll(10000));
        }
        swapper.Stop();
        for (const std::string& c : swapper.Seen())
            DeleteFileA(c.c_str());
    }
    ASSERT_TRUE(harness::FileExists(marker)) << "the watcher never got its library loaded from an unheld copy in "
                                             << controls << " tries: it would prove nothing below";
    DeleteFileA(marker.c_str());

    constexpr int kSweeps = 12;
    int finished = 0, leftToRestart = 0;
    Swapper swapper(foreign);
    for (int i = 0; i < kSweeps; ++i) {
        Installed installed("sweep-race-" + std::to_string(i), "KyInstall.exe");
        {
            Rundll run(installed.FormB(installed.program), TempFolder());
            ASSERT_TRUE(run.Started());
            run.WaitUntilGone({installed.program, installed.library, installed.folder}, kGoneWithinMs);
            EXPECT_TRUE(run.WaitForAll(kRundllLimitMs));
        }
        EXPECT_FALSE(harness::FileExists(installed.program)) << i;
        if (!harness::FileExists(installed.library)) {
            ++finished;
        } else {
            ++leftToRestart;
            EXPECT_NE(std::string::npos, PendingDeletes().find(Lower(installed.library) + "\n")) << i;
        }
    }
    swapper.Stop();
    printf("Swap races: %d copies attacked over %d sweeps, %d overwrites landed; %d sweeps finished, %d left to the "
           "restart; the swapped library was loaded %s (against unheld copies: loaded at try %d)\n",
           swapper.Races(), kSweeps, swapper.Landed(), finished, leftToRestart,
           harness::FileExists(marker) ? "AT LEAST ONCE" : "never", controls);
    fflush(stdout);
    EXPECT_FALSE(harness::FileExists(marker)) << harness::ReadFile(marker);
    EXPECT_GE(swapper.Races(), kSweeps);
    for (const std::string& c : swapper.Seen())
        DeleteFileA(c.c_str());
}

}  // namespace
}  // namespace enginetest
