// Paths at and past the platform's limits and in other alphabets, with the
// real KyInstall.exe: program folders of 236 to 300 characters, temporary
// folders of 250 to 300, folder names with spaces, and double-byte folder
// names whose characters end in the byte of a backslash. The program must
// never overrun a buffer or crash; what it finds and writes follows the
// folder rules: a folder holds at most 259 characters, and a name that
// does not fit its buffer is not used.
#include "tests/hardening/HardeningSupport.h"

#include <gtest/gtest.h>
#include <cstdio>

using hardening::Widen;

namespace {

const std::string kEngineCall = "C:\\kytest\\engine-call.txt";
const std::string kSweepkitCall = "C:\\kytest\\sweepkit-call.txt";
const std::string kUninstallerCall = "C:\\kytest\\kyuninstall-call.txt";

std::string StandIn(const char* file) { return harness::TestBinDir() + "app\\standins\\" + file; }

// The distribution copied into dir (ending with a backslash), with a
// stand-in engine, the scripts present and a Log folder.
void StageWide(const std::wstring& dir, const char* engine = "standin_now.dll")
{
    hardening::RemoveTreeW(dir);
    ASSERT_TRUE(hardening::MakeFolders(dir + L"image"));
    ASSERT_TRUE(hardening::MakeFolders(dir + L"Log"));
    const std::string dist = harness::DistDir();
    for (const char* f : {"KyInstall.exe", "setup.bmp", "image\\tipdia.bmp"})
        ASSERT_TRUE(hardening::CopyInto(dist + f, dir + Widen(f))) << f;
    ASSERT_TRUE(hardening::CopyInto(StandIn(engine), dir + L"Worklane.dll"));
    ASSERT_TRUE(hardening::CopyInto(StandIn("standin_sweepkit.dll"), dir + L"Sweepkit.dll"));
    hardening::WriteFileW(dir + L"license.txt", "License text.");
    for (const wchar_t* script : {L"Install.xml", L"repair.xml", L"UnInstall.xml"})
        hardening::WriteFileW(dir + script, "<script/>");
}

// A folder below C:\kytest\deep\ of exactly `length` characters with its
// trailing backslash, in levels of at most 100.
std::wstring FolderOfLength(size_t length)
{
    std::wstring dir = L"C:\\kytest\\deep\\";
    char level = 'a';
    while (dir.size() < length) {
        const size_t rest = length - dir.size();
        size_t n = rest - 1 < 100 ? rest - 1 : 100;
        if (rest - (n + 1) == 1)
            --n;   // a lone backslash cannot be the last level
        dir += std::wstring(n, static_cast<wchar_t>(level++)) + L"\\";
    }
    return dir;
}

// Files and folders directly in a folder.
size_t EntriesIn(const std::wstring& folder)
{
    size_t n = 0;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((L"\\\\?\\" + folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    do {
        std::wstring name = fd.cFileName;
        n += name != L"." && name != L"..";
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return n;
}

class HardeningPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness::SetProductValues(nullptr, nullptr);
        for (const std::string& f : {kEngineCall, kSweepkitCall, kUninstallerCall})
            DeleteFileA(f.c_str());
    }
    void TearDown() override
    {
        hardening::RemoveTreeW(L"C:\\kytest\\deep");
        harness::SetProductValues(nullptr, nullptr);
    }
};

// The program's own path is read into 260 bytes. Up to a folder of 259
// characters the folder survives a cut path. A file next to the program is
// reached while its path fits in 259 characters: the skin (setup.bmp) up
// to a folder of 250; the log's names need 17 more (Log\KyInstall.log), its
// backups 19, and a name that does not fit is not used.
TEST_F(HardeningPaths, LongProgramFolders)
{
    struct Case { size_t length; bool skinned; bool logged; bool first; bool second; };
    const Case cases[] = {
        {236, true, true, true, true}, {237, true, true, true, false}, {238, true, true, false, false},
        {242, true, true, false, false}, {243, true, false, false, false}, {246, true, false, false, false},
        {250, true, false, false, false}, {251, false, false, false, false}, {258, false, false, false, false},
        {259, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("folder of " + std::to_string(c.length));
        const std::wstring dir = FolderOfLength(c.length);
        ASSERT_EQ(c.length, dir.size());
        StageWide(dir);
        // Three runs: each rotates the log of the one before into the first
        // backup, and that into the second.
        SIZE size = {0, 0};
        for (int round = 0; round < 3; ++round) {
            // Past MAX_PATH only the loader starts a program (see WideProcess).
            hardening::WideProcess p;
            ASSERT_TRUE(p.StartThroughLoader(dir + L"KyInstall.exe"));
            HWND w = p.WaitWindow("Corvalene Setup", 15000);
            ASSERT_NE(nullptr, w);
            harness::PumpFor(300);
            harness::CloseShellFolderWindows();
            EXPECT_TRUE(hardening::Responsive(w));
            size = hardening::WindowSize(w);
            EXPECT_EQ(c.skinned, size.cx == 640 && size.cy == 480) << size.cx << "x" << size.cy;
            PostMessageA(w, WM_CLOSE, 0, 0);
            ASSERT_TRUE(p.WaitExit(15000));
            EXPECT_EQ(0u, p.ExitCode());
        }
        const std::string log = hardening::ReadFileW(dir + L"Log\\KyInstall.log");
        EXPECT_EQ(c.logged, !log.empty()) << log.size() << " bytes of log";
        EXPECT_EQ(c.first, !hardening::ReadFileW(dir + L"Log\\KyInstall.log~").empty());
        EXPECT_EQ(c.second, !hardening::ReadFileW(dir + L"Log\\KyInstall.log~~").empty());
        std::printf("program folder %3zu: exe path %3zu, window %ldx%ld, log %zu bytes, backups %d %d\n",
                    c.length, c.length + 13, size.cx, size.cy, log.size(), c.first, c.second);
    }
}

// Past 259 characters the platform hands the program a path cut inside
// its own folder, which names a folder above it. The program must not take
// that folder for its own: it neither loads nor deletes what lies there,
// nor writes a log there. It does not run from such a folder at all.
TEST_F(HardeningPaths, FolderPastTheLimitIsNotTakenForAnother)
{
    for (size_t length : {265, 300}) {
        SCOPED_TRACE("folder of " + std::to_string(length));
        const std::wstring dir = FolderOfLength(length);
        // What the cut path would name instead: the folder above, holding an
        // engine of its own and no uninstall script.
        const std::wstring above = dir.substr(0, dir.rfind(L'\\', dir.size() - 2) + 1);
        StageWide(above);
        hardening::RemoveTreeW(above + L"UnInstall.xml");
        StageWide(dir);
        for (const std::string& f : {kEngineCall, kSweepkitCall})
            DeleteFileA(f.c_str());

        hardening::WideProcess p;
        ASSERT_TRUE(p.StartThroughLoader(dir + L"KyInstall.exe"));
        HWND w = p.WaitWindow("Corvalene Setup", 5000);
        if (w) {
            // The exit sequence would act on the folder above.
            harness::PumpFor(500);
            harness::ClickCenter(GetDlgItem(w, IDC_SETUP_CLOSE));
            harness::PumpFor(2000);
            for (HWND box : p.Windows())
                PostMessageA(box, WM_CLOSE, 0, 0);
        }
        EXPECT_EQ(nullptr, w) << "a window opened";
        ASSERT_TRUE(p.WaitExit(15000));
        EXPECT_EQ(0u, p.ExitCode());
        EXPECT_TRUE(hardening::ExistsW(above + L"Worklane.dll"));
        EXPECT_FALSE(harness::FileExists(kEngineCall)) << harness::ReadFile(kEngineCall);
        EXPECT_FALSE(harness::FileExists(kSweepkitCall)) << harness::ReadFile(kSweepkitCall);
        EXPECT_EQ(0u, EntriesIn(above + L"Log"));
        harness::CloseShellFolderWindows();
    }
}

}  // namespace
