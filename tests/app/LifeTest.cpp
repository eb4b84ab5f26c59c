// The sample product's whole life with the real engine, the real
// self-removal library and Wine's own rundll32: install from the
// distribution, repair, and uninstall from the installed copy.
#include "tests/app/SetupRun.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>

using harness::FindMessage;

namespace {

std::string ReadSetupPath() { return harness::RegGetString(HKEY_LOCAL_MACHINE, harness::kProductKey, "SetupPath"); }
std::string ReadVersion() { return harness::RegGetString(HKEY_LOCAL_MACHINE, harness::kProductKey, "Version"); }

// The product files the sample installs next to the installed front end.
const char* const kProductFiles[] = {"Corvalene.exe", "readme.txt", "lessons.dat", "words.txt"};

const char kUninstallEntry[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvalene";

std::string ShellFolder(int csidl)
{
    char buf[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf);
    return buf;
}

std::string StartMenuLink() { return ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Corvalene.lnk"; }

// Wine's own list of installed programs, read from the key Programs and
// Features reads: one "DisplayName|||key" line each. The list goes to a
// file: a pipe could stay open after the program ends.
std::vector<std::string> InstalledPrograms()
{
    const std::string system = ShellFolder(CSIDL_SYSTEM);
    CreateDirectoryA("C:\\kytest", nullptr);
    const std::string out = "C:\\kytest\\installed-programs.txt";
    DeleteFileA(out.c_str());
    harness::Process list;
    EXPECT_TRUE(list.Start(system + "\\cmd.exe", "/c " + system + "\\uninstaller.exe --list > " + out));
    EXPECT_TRUE(list.WaitExit(20000));
    EXPECT_TRUE(harness::FileExists(out));
    std::vector<std::string> lines;
    std::string text = harness::ReadFile(out), line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

bool Listed(const std::vector<std::string>& programs, const std::string& line)
{
    for (const std::string& p : programs)
        if (p == line)
            return true;
    return false;
}

// The product's emblem, an orange bubble, in the small icon at the left
// of the window's title bar (Wine's stand-in icon has no orange).
bool ShowsEmblem(HWND window)
{
    harness::Shot shot(window);
    int edge = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXSMICON) + 4;
    for (int y = 0; y < edge && y < shot.Height(); ++y)
        for (int x = 0; x < edge && x < shot.Width(); ++x) {
            COLORREF c = shot.At(x, y);
            if (GetRValue(c) > 200 && GetGValue(c) > 70 && GetGValue(c) < 190 && GetBValue(c) < 90)
                return true;
        }
    return false;
}

// The first fields of words.txt's lines after the first: the words.
std::vector<std::string> WordsOf(const std::string& wordsFile)
{
    std::vector<std::string> words;
    std::string text = harness::ReadFile(wordsFile);
    size_t start = text.find('\n');
    while (start != std::string::npos && start + 1 < text.size()) {
        size_t end = text.find('\n', start + 1);
        std::string line = text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
        words.push_back(line.substr(0, line.find('|')));
        start = end;
    }
    return words;
}

class Life : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness::SetProductValues(nullptr, nullptr);
        char pf[MAX_PATH] = {};
        ExpandEnvironmentStringsA("%ProgramFiles%\\Corvalene", pf, MAX_PATH);
        harness::RemoveTree(pf);
    }
    void TearDown() override
    {
        std::string installed = ReadSetupPath();
        if (!installed.empty())
            harness::RemoveTree(installed);
        harness::SetProductValues(nullptr, nullptr);
        DeleteFileA(StartMenuLink().c_str());
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntry);
    }

    // Install from a staged distribution, license accepted.
    void Install(SetupRun& run)
    {
        ASSERT_TRUE(run.Start());
        ASSERT_EQ("IC", run.Offered());
        run.Press(IDC_SETUP_INSTALL);
        HWND lic = run.WaitDialog("License Agreement");
        ASSERT_NE(nullptr, lic);
        harness::ClickCenter(GetDlgItem(lic, IDC_LICENSE_AGREE));
        HWND progress = nullptr;
        ASSERT_TRUE(harness::WaitFor([&] {
            auto found = run.Proc().Windows("WorklaneProgress");
            progress = found.empty() ? nullptr : found.front();
            return progress != nullptr;
        }, 10000)) << "no progress window";
        EXPECT_EQ(run.Window(), GetWindow(progress, GW_OWNER));
        harness::Shot(progress).Save("progress-install.bmp");
        ASSERT_NE(nullptr, run.PressYes()) << "no success notice";
        ASSERT_TRUE(run.WaitExit(20000));
    }
};

TEST_F(Life, InstallRepairUninstall)
{
    SetupRun dist("life");
    Install(dist);
    auto log = dist.Log();
    EXPECT_TRUE(LogInOrder(log, {"StartSetup lpproc ", "OnDllEnd  ", "KYINSTALL_MESSAGE: Run me.", "DelMe  ",
                              dist.Dir() + "UnInstall.xml"}));
    EXPECT_EQ(dist.Dir() + "UnInstall.xml", log.back());

    std::string installed = ReadSetupPath();
    ASSERT_FALSE(installed.empty());
    EXPECT_NE('\\', installed.back());
    EXPECT_EQ("1.0.0", ReadVersion());
    installed += "\\";
    for (const char* f : {"KyInstall.exe", "Worklane.dll", "Sweepkit.dll", "setup.bmp", "image\\tipdia.bmp",
                          "license.txt", "UnInstall.xml"})
        EXPECT_TRUE(harness::FileExists(installed + f)) << f;
    for (const char* f : kProductFiles)
        EXPECT_TRUE(harness::FileExists(installed + f)) << f;

    // Started again from the distribution: all three commands; a repair
    // brings back a deleted product file.
    {
        SetupRun again("life", false);
        ASSERT_TRUE(again.Start());
        EXPECT_EQ("IRUC", again.Offered());
        ASSERT_TRUE(DeleteFileA((installed + kProductFiles[0]).c_str()));
        again.Press(IDC_SETUP_REPAIR);
        ASSERT_NE(nullptr, again.PressYes()) << "no question";
        ASSERT_NE(nullptr, again.PressYes()) << "no success notice";
        ASSERT_TRUE(again.WaitExit(20000));
        EXPECT_TRUE(harness::FileExists(installed + kProductFiles[0]));
    }

    // The installed copy offers only Uninstall; uninstalling removes the
    // product and the key, then the program removes itself.
    SetupRun copy(ExistingFolder{installed, true});
    ASSERT_TRUE(copy.Start());
    EXPECT_EQ("UC", copy.Offered());
    copy.Press(IDC_SETUP_UNINSTALL);
    ASSERT_NE(nullptr, copy.PressYes()) << "no question";
    ASSERT_TRUE(copy.WaitExit(30000));

    auto copyLog = copy.Log();
    int deleted = FindMessage(copyLog, installed + "Worklane.dll Deleted");
    ASSERT_GE(deleted, 0);
    ASSERT_LT(static_cast<size_t>(deleted + 1), copyLog.size());
    EXPECT_NE(std::string::npos, copyLog[deleted + 1].find("rundll32.exe sweepkit.dll,_Sweepkit@16 " + installed +
                                                            "KyInstall.exe"))
        << copyLog[deleted + 1];
    EXPECT_TRUE(LogInOrder(copyLog, {"StartSetup lpproc ", "OnDllEnd  ", "KYINSTALL_MESSAGE: Run me.", "DelMe  ",
                                  installed + "UnInstall.xml", installed + "Worklane.dll Deleted", "DelMe ... "}));
    EXPECT_FALSE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, harness::kProductKey));
    EXPECT_TRUE(harness::WaitFor([&] {
        return !harness::FileExists(installed + "KyInstall.exe") && !harness::FileExists(installed + "Sweepkit.dll");
    }, 20000));
    for (const char* f : kProductFiles)
        EXPECT_FALSE(harness::FileExists(installed + f)) << f;
}

// The installed product as the platform's own tools see it: listed with
// its version in Programs and Features, a Start menu entry that starts
// the program, a repair that puts back what the user deleted, and a
// removal started from Programs and Features that leaves nothing behind.
TEST_F(Life, LivesLikeEveryWindowsProgram)
{
    ASSERT_FALSE(Listed(InstalledPrograms(), "Corvalene|||Corvalene"));
    SetupRun dist("life");
    Install(dist);
    std::string installed = ReadSetupPath();
    ASSERT_FALSE(installed.empty());

    EXPECT_TRUE(Listed(InstalledPrograms(), "Corvalene|||Corvalene"));
    EXPECT_EQ("1.0.0", harness::RegGetString(HKEY_LOCAL_MACHINE, kUninstallEntry, "DisplayVersion"));
    EXPECT_EQ("\"" + installed + "\\KyInstall.exe\"",
              harness::RegGetString(HKEY_LOCAL_MACHINE, kUninstallEntry, "UninstallString"));

    harness::ShellLinkRead link = harness::ReadShellLink(StartMenuLink());
    ASSERT_TRUE(link.ok) << StartMenuLink();
    EXPECT_EQ(installed + "\\Corvalene.exe", link.target);

    // Opened as the Start menu opens it: the shell follows the link.
    {
        SHELLEXECUTEINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_FLAG_NO_UI;
        info.lpVerb = "open";
        std::string file = StartMenuLink();
        info.lpFile = file.c_str();
        info.nShow = SW_SHOWNORMAL;
        ASSERT_TRUE(ShellExecuteExA(&info));
        HWND word = nullptr;
        ASSERT_TRUE(harness::WaitFor([&] {
            word = FindWindowA("CorvaleneWordOfTheDay", "Corvalene");
            return word && IsWindowVisible(word);
        }, 15000)) << "no Corvalene window";
        DWORD pid = 0;
        GetWindowThreadProcessId(word, &pid);
        harness::Process product;
        ASSERT_TRUE(product.Attach(pid));
        EXPECT_EQ(installed + "\\Corvalene.exe", harness::ProcessImage(pid));
        harness::PumpFor(700);
        EXPECT_TRUE(ShowsEmblem(word)) << "the title bar shows no Corvalene icon";
        std::vector<std::string> words = WordsOf(installed + "\\words.txt");
        ASSERT_FALSE(words.empty());
        std::string shown = harness::WindowText(GetDlgItem(word, 101));
        EXPECT_NE(words.end(), std::find(words.begin(), words.end(), shown)) << "'" << shown << "'";
        std::string translations = harness::WindowText(GetDlgItem(word, 102));
        EXPECT_NE(std::string::npos, translations.find("Deutsch: ")) << translations;
        EXPECT_NE(std::string::npos, translations.find("Italiano: ")) << translations;
        PostMessageA(word, WM_CLOSE, 0, 0);
        EXPECT_TRUE(product.WaitExit(10000));
    }

    // The user deletes the Start menu entry and the program; a repair
    // from the distribution puts both back.
    ASSERT_TRUE(DeleteFileA(StartMenuLink().c_str()));
    ASSERT_TRUE(DeleteFileA((installed + "\\Corvalene.exe").c_str()));
    {
        SetupRun again("life", false);
        ASSERT_TRUE(again.Start());
        again.Press(IDC_SETUP_REPAIR);
        ASSERT_NE(nullptr, again.PressYes()) << "no question";
        ASSERT_NE(nullptr, again.PressYes()) << "no success notice";
        ASSERT_TRUE(again.WaitExit(20000));
    }
    EXPECT_EQ(harness::ReadFile(dist.Dir() + "product\\Corvalene.exe"), harness::ReadFile(installed + "\\Corvalene.exe"));
    EXPECT_EQ(installed + "\\Corvalene.exe", harness::ReadShellLink(StartMenuLink()).target);

    // Removed as Programs and Features removes it: the platform starts the
    // installed copy, which offers only Uninstall, and waits for it.
    harness::Process remove;
    ASSERT_TRUE(remove.Start(ShellFolder(CSIDL_SYSTEM) + "\\uninstaller.exe", "--remove Corvalene"));
    SetupRun copy(ExistingFolder{installed + "\\", false});
    ASSERT_TRUE(copy.Attach()) << "Programs and Features started no installed copy";
    EXPECT_EQ("UC", copy.Offered());
    copy.Press(IDC_SETUP_UNINSTALL);
    ASSERT_NE(nullptr, copy.PressYes()) << "no question";
    ASSERT_TRUE(copy.WaitExit(30000));
    EXPECT_TRUE(remove.WaitExit(20000));

    EXPECT_FALSE(Listed(InstalledPrograms(), "Corvalene|||Corvalene"));
    EXPECT_FALSE(harness::FileExists(StartMenuLink()));
    EXPECT_FALSE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
    EXPECT_FALSE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, harness::kProductKey));
    EXPECT_TRUE(harness::WaitFor([&] { return !harness::FileExists(installed); }, 20000)) << installed;
}

// Without a Log folder the emptied install folder goes too.
TEST_F(Life, UninstallRemovesTheEmptyFolder)
{
    SetupRun dist("life");
    Install(dist);
    std::string installed = ReadSetupPath();
    ASSERT_FALSE(installed.empty());
    SetupRun copy(ExistingFolder{installed + "\\", false});
    ASSERT_TRUE(copy.Start());
    copy.Press(IDC_SETUP_UNINSTALL);
    ASSERT_NE(nullptr, copy.PressYes()) << "no question";
    ASSERT_TRUE(copy.WaitExit(30000));
    EXPECT_TRUE(harness::WaitFor([&] { return !harness::FileExists(installed); }, 20000)) << installed;
    // The distribution folder keeps its own files.
    for (const char* f : {"KyInstall.exe", "Worklane.dll", "Sweepkit.dll", "Install.xml", "repair.xml",
                          "UnInstall.xml", "license.txt"})
        EXPECT_TRUE(harness::FileExists(dist.Dir() + f)) << f;
}

// Twenty uninstalls in a row from a fresh copy of the installed folder:
// the engine unloads at once every time, so its file can always be deleted.
TEST_F(Life, UninstallTwentyTimes)
{
    SetupRun dist("life");
    Install(dist);
    std::string installed = ReadSetupPath();
    ASSERT_FALSE(installed.empty());
    installed += "\\";
    std::string snapshot = "C:\\kytest\\installed-snapshot";
    harness::RemoveTree(snapshot);
    harness::CopyTree(installed, snapshot);
    std::string version = ReadVersion(), setupPath = ReadSetupPath();

    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("uninstall " + std::to_string(i + 1));
        harness::RemoveTree(installed);
        harness::CopyTree(snapshot, installed);
        harness::SetProductValues(version.c_str(), setupPath.c_str());
        SetupRun copy(ExistingFolder{installed, true});
        ASSERT_TRUE(copy.Start());
        // The button press and the answer, as the dialogs receive them.
        HWND main = copy.Window();
        PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_SETUP_UNINSTALL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(copy.Button(IDC_SETUP_UNINSTALL)));
        HWND ask = copy.WaitDialog(nullptr);
        ASSERT_NE(nullptr, ask);
        PostMessageA(ask, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(ask, IDOK)));
        ASSERT_TRUE(copy.WaitExit(30000));
        EXPECT_NE(-1, FindMessage(copy.Log(), installed + "Worklane.dll Deleted"));
        EXPECT_TRUE(harness::WaitFor([&] { return !harness::FileExists(installed + "KyInstall.exe"); }, 20000));
        // The self-removal library goes last; the next round must not hand
        // it a fresh copy to delete.
        EXPECT_TRUE(harness::WaitFor([&] { return !harness::FileExists(installed + "Sweepkit.dll"); }, 20000));
        harness::PumpFor(300);
    }
    harness::RemoveTree(snapshot);
}

// A script that stops: the engine says why, the run is not announced as a
// success, the exit sequence closes the program, and what the script did
// not reach is not done, and what it did is undone.
TEST_F(Life, FailedScriptsAreNotAnnounced)
{
    char programFiles[MAX_PATH] = {};
    ExpandEnvironmentStringsA("%ProgramFiles%", programFiles, MAX_PATH);
    const std::string target = std::string(programFiles) + "\\kytest-failing";
    const std::string into = "{programfiles}\\kytest-failing";
    struct Case { const char* label; std::string script; const char* outcome; };
    const Case cases[] = {
        {"malformed", "<script product=\"Corvalene\"><mkdir path=\"" + into + "\"></script>",
         "No step of the script was carried out."},
        {"unknown step", "<script product=\"Corvalene\"><mkdir path=\"" + into + "\"/><format drive=\"C:\"/></script>",
         "No step of the script was carried out."},
        {"copy onto a read-only file",
         "<script product=\"Corvalene\" installdir=\"" + into + "\">"
         "<copy from=\"product\\words.txt\" to=\"{installdir}\\words.txt\"/>"
         "<copy from=\"product\\readme.txt\" to=\"{installdir}\\readme.txt\"/>"
         "<regset key=\"HKLM\\SOFTWARE\\tamboril\" name=\"Version\" value=\"1.0.0\"/></script>",
         "The changes the setup had made were undone."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        harness::SetProductValues(nullptr, nullptr);
        harness::RemoveTree(target);
        CreateDirectoryA(target.c_str(), nullptr);
        harness::WriteFile(target + "\\readme.txt", "kept read-only by the user");
        SetFileAttributesA((target + "\\readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);

        SetupRun run("failing");
        harness::WriteFile(run.Dir() + "Install.xml", c.script);
        ASSERT_TRUE(run.Start());
        run.Press(IDC_SETUP_INSTALL);
        HWND lic = run.WaitDialog("License Agreement");
        ASSERT_NE(nullptr, lic);
        harness::ClickCenter(GetDlgItem(lic, IDC_LICENSE_AGREE));

        HWND box = nullptr;
        harness::WaitFor([&] {
            for (HWND h : run.Proc().Windows("#32770"))
                if (h != run.Window() && harness::MessageBoxText(h).find("Script: ") != std::string::npos)
                    box = h;
            return box != nullptr;
        }, 15000);
        ASSERT_NE(nullptr, box);
        std::string text = harness::MessageBoxText(box);
        EXPECT_NE(std::string::npos, text.find("Script: " + run.Dir() + "Install.xml")) << text;
        EXPECT_NE(std::string::npos, text.find(c.outcome)) << text;
        harness::Shot(box).Save(std::string("engine-failure-") + (c.label[0] == 'c' ? "step" : "script") + ".bmp");
        harness::ClickCenter(GetDlgItem(box, IDOK));

        ASSERT_TRUE(run.WaitExit(20000)) << "a success notice or another window stayed";
        auto log = run.Log();
        EXPECT_TRUE(LogInOrder(log, {"StartSetup lpproc ", "OnDllEnd  ", "KYINSTALL_MESSAGE: Run me.", "DelMe  "}));
        EXPECT_FALSE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, harness::kProductKey));
        EXPECT_EQ("kept read-only by the user", harness::ReadFile(target + "\\readme.txt"));
        // The failing run's first copy was undone with it.
        EXPECT_FALSE(harness::FileExists(target + "\\words.txt"));
        SetFileAttributesA((target + "\\readme.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        harness::RemoveTree(target);
    }
}

}  // namespace
