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

std::string TempDir()
{
    char buf[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, buf);
    return buf;
}

// The Z: drive path Wine maps a Unix path to.
std::string UnixToWindows(std::string path)
{
    for (char& ch : path)
        if (ch == '/')
            ch = '\\';
    return "Z:" + path;
}

std::string NoSlash(const std::string& dir) { return dir.substr(0, dir.size() - 1); }

// The text in a code page (the programs under test read their paths in
// their own).
std::string InCodePage(const std::wstring& text, UINT codePage)
{
    char buf[1024] = {};
    int n = WideCharToMultiByte(codePage, 0, text.c_str(), static_cast<int>(text.size()), buf, sizeof buf, nullptr,
                                nullptr);
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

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
// backups 19, and a name that does not fit is not used. From 247 on the
// uninstall script's path has 260 characters or more and is not looked
// for: it counts as present, and the exit sequence removes nothing. (From
// 248 the platform's file search fails on it, and the exit sequence used
// to delete the engine and hand the self-removal a cut program path.)
TEST_F(HardeningPaths, LongProgramFolders)
{
    struct Case { size_t length; bool skinned; bool logged; bool first; bool second; };
    const Case cases[] = {
        {236, true, true, true, true}, {237, true, true, true, false}, {238, true, true, false, false},
        {242, true, true, false, false}, {243, true, false, false, false}, {246, true, false, false, false},
        {248, true, false, false, false}, {250, true, false, false, false}, {251, false, false, false, false},
        {258, false, false, false, false}, {259, false, false, false, false},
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
            // The last run ends through the exit sequence. The uninstall
            // script lies next to the program, also where its path is too
            // long to be looked for: nothing is removed.
            if (round < 2)
                PostMessageA(w, WM_CLOSE, 0, 0);
            else
                harness::ClickCenter(GetDlgItem(w, IDC_SETUP_CLOSE));
            ASSERT_TRUE(p.WaitExit(15000));
            EXPECT_EQ(0u, p.ExitCode());
        }
        EXPECT_TRUE(hardening::ExistsW(dir + L"Worklane.dll"));
        EXPECT_FALSE(harness::FileExists(kSweepkitCall)) << harness::ReadFile(kSweepkitCall);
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

// The temporary folder is read into 260 bytes: one of up to 258
// characters comes back with its backslash, a longer one is refused (the
// single backslash). The uninstaller copy in it is found while its path
// fits in 259 characters.
TEST_F(HardeningPaths, LongTemporaryFolders)
{
    struct Case { size_t length; bool started; };
    const Case cases[] = {{240, true}, {243, true}, {250, false}, {258, false}, {259, false}, {300, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("temporary folder of " + std::to_string(c.length));
        DeleteFileA(kUninstallerCall.c_str());
        std::wstring wide = FolderOfLength(c.length + 1);
        wide.pop_back();
        ASSERT_EQ(c.length, wide.size());
        hardening::RemoveTreeW(L"C:\\kytest\\deep");
        ASSERT_TRUE(hardening::MakeFolders(wide));
        ASSERT_TRUE(hardening::CopyInto(harness::TestBinDir() + "app\\standins\\standin_uninstaller.exe",
                                        wide + L"\\KyUnInstall.exe"));
        const std::string temp(wide.begin(), wide.end());

        SetupRun run("longtemp");
        {
            hardening::ScopedEnv tmp("TMP", temp), tempVar("TEMP", temp);
            ASSERT_TRUE(run.Start());
        }
        ASSERT_TRUE(hardening::Responsive(run.Window()));
        run.Press(IDC_SETUP_CLOSE);
        ASSERT_TRUE(run.WaitExit());
        EXPECT_EQ(0u, run.Proc().ExitCode());
        EXPECT_NE(-1, harness::FindMessage(run.Log(), "KYINSTALL_MESSAGE: Run me."));
        const std::string call = harness::ReadFile(kUninstallerCall);
        EXPECT_EQ(c.started, !call.empty()) << call;
        if (c.started) {
            EXPECT_NE(std::string::npos, call.find(" " + NoSlash(run.Dir()) + "\n")) << call;
            EXPECT_NE(std::string::npos, call.find("\n" + temp + "\n")) << call;
        }
    }
}

// Spaces all through the program's folder: the scripts, the engine and the
// self-removal get their paths whole, unquoted where the rules say so.
TEST_F(HardeningPaths, SpacesInTheProgramFolder)
{
    SetupRun run("Corvalene Setup 1.0 (x86)");
    const std::string dir = run.Dir();
    ASSERT_TRUE(CopyFileA(StandIn("standin_now.dll").c_str(), (dir + "Worklane.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(StandIn("standin_sweepkit.dll").c_str(), (dir + "Sweepkit.dll").c_str(), FALSE));
    harness::WriteFile(dir + "Install.xml", "<script/>");
    DeleteFileA((dir + "UnInstall.xml").c_str());
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(640, hardening::WindowSize(run.Window()).cx);
    run.Press(IDC_SETUP_INSTALL);
    HWND license = run.WaitDialog("License Agreement");
    ASSERT_NE(nullptr, license);
    harness::ClickCenter(GetDlgItem(license, IDC_LICENSE_AGREE));
    HWND notice = run.WaitDialog(nullptr);
    ASSERT_NE(nullptr, notice);
    harness::PumpFor(300);
    harness::ClickCenter(GetDlgItem(notice, IDOK));
    ASSERT_TRUE(run.WaitExit());
    EXPECT_EQ(dir + "Install.xml|1|1", harness::ReadFile(kEngineCall));
    EXPECT_TRUE(harness::WaitFor([] { return harness::FileExists(kSweepkitCall); }, 10000));
    EXPECT_EQ(dir + "KyInstall.exe", harness::ReadFile(kSweepkitCall));
    EXPECT_FALSE(harness::FileExists(dir + "Worklane.dll"));
    EXPECT_NE(-1, harness::FindMessage(run.Log(), dir + "Worklane.dll Deleted"));
}

// Folder names of double-byte characters whose second byte is that of a
// backslash (ソ and 予 in code page 932, 乗 in 936), for a program whose
// ANSI code page is that one. The folder is cut, trimmed and compared on
// character boundaries: the skin is found, the uninstaller copy gets the
// folder whole, and the folder recorded as installed matches it exactly.
TEST_F(HardeningPaths, DoubleByteFolderNames)
{
    struct Case { UINT codePage; const char* locale; std::wstring dir; };
    const Case cases[] = {
        {932, "ja_JP.UTF-8", L"C:\\kytest\\\u30bd\u30d5\u30c8\u4e88\\"},
        {936, "zh_CN.UTF-8", L"C:\\kytest\\\u5b89\u88c5\u4e57\\"},
    };
    const std::string temp = TempDir();
    ASSERT_TRUE(CopyFileA((harness::TestBinDir() + "app\\standins\\standin_uninstaller.exe").c_str(),
                          (temp + "KyUnInstall.exe").c_str(), FALSE));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        const std::string locales = KY_LOCALE_DIR;
        ASSERT_TRUE(harness::FileExists(UnixToWindows(locales + "/" + c.locale + "/LC_CTYPE")))
            << "the locale was not compiled into " << locales << " (localedef and the locales package)";
        const std::wstring unixEnv = Widen("LOCPATH=" + locales + " LANG=" + c.locale + " LC_ALL=" + c.locale);
        const std::string folder = InCodePage(c.dir.substr(0, c.dir.size() - 1), c.codePage);
        ASSERT_EQ('\\', folder.back()) << "the last character should end in the byte of a backslash";
        StageWide(c.dir);
        for (bool installedHere : {false, true}) {
            SCOPED_TRACE(installedHere ? "installed in this folder" : "not installed");
            DeleteFileA(kUninstallerCall.c_str());
            harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, harness::kProductKey);
            if (installedHere) {
                HKEY key = nullptr;
                RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\tamboril", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &key, nullptr);
                const std::wstring value = c.dir.substr(0, c.dir.size() - 1);
                RegSetValueExW(key, L"SetupPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
                RegCloseKey(key);
            }
            hardening::WideProcess p;
            ASSERT_TRUE(p.StartThroughLoader(c.dir + L"KyInstall.exe", unixEnv));
            HWND w = p.WaitWindow("Corvalene Setup", 15000);
            ASSERT_NE(nullptr, w);
            harness::PumpFor(300);
            harness::CloseShellFolderWindows();
            EXPECT_EQ(640, hardening::WindowSize(w).cx);
            EXPECT_EQ(!installedHere, harness::IsShown(GetDlgItem(w, IDC_SETUP_INSTALL)));
            harness::ClickCenter(GetDlgItem(w, IDC_SETUP_CLOSE));
            ASSERT_TRUE(p.WaitExit(15000));
            EXPECT_EQ(0u, p.ExitCode());
            const std::string call = harness::ReadFile(kUninstallerCall);
            EXPECT_NE(std::string::npos, call.find(" " + folder + "\n")) << call;
            EXPECT_FALSE(hardening::ReadFileW(c.dir + L"Log\\KyInstall.log").empty());
        }
        hardening::RemoveTreeW(c.dir);
    }
    DeleteFileA((temp + "KyUnInstall.exe").c_str());
}

}  // namespace
