// The sample product's whole life with the real engine, the real
// self-removal library and Wine's own rundll32: install from the
// distribution, repair, and uninstall from the installed copy.
#include "tests/app/SetupRun.h"

#include <gtest/gtest.h>
#include <memory>

using harness::FindMessage;

namespace {

std::string ReadSetupPath() { return harness::RegGetString(HKEY_LOCAL_MACHINE, harness::kProductKey, "SetupPath"); }
std::string ReadVersion() { return harness::RegGetString(HKEY_LOCAL_MACHINE, harness::kProductKey, "Version"); }

// The product files the sample installs next to the installed front end.
const char* const kProductFiles[] = {"readme.txt", "lessons.dat", "words.txt"};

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
