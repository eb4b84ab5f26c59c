// Quiet runs with the real engine and the real self-removal library: the
// sample product installed, repaired and uninstalled quietly leaves the
// machine as the same runs by hand do; a failing quiet run is undone; a
// second run while one works ends with 1618. Every top-level window of the
// prefix is watched for the whole of each quiet run.
#include "tests/app/SetupRun.h"

#include <gtest/gtest.h>
#include <map>

using harness::FindMessage;

namespace {

std::string ProgramFiles(const char* sub)
{
    char pf[MAX_PATH] = {};
    ExpandEnvironmentStringsA("%ProgramFiles%", pf, MAX_PATH);
    return std::string(pf) + "\\" + sub;
}

// Every file and folder below dir (the Log folder left out: its logs are
// what differs), with attributes, size and content.
void Walk(const std::string& dir, const std::string& rel, std::map<std::string, std::string>& out)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == ".." || (rel.empty() && name == "Log"))
            continue;
        std::string attrs = std::to_string(fd.dwFileAttributes & ~FILE_ATTRIBUTE_ARCHIVE);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out[rel + name + "\\"] = attrs;
            Walk(dir + name + "\\", rel + name + "\\", out);
        } else {
            out[rel + name] = attrs + "|" + harness::ReadFile(dir + name);
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

// What the sample's scripts touch: the install folder and the product key.
std::string MachineState(const std::string& installDir)
{
    std::map<std::string, std::string> tree;
    Walk(installDir + "\\", "", tree);
    std::string s = harness::FileExists(installDir) ? "folder there\n" : "no folder\n";
    for (const auto& [name, what] : tree)
        s += name + " = " + std::to_string(what.size()) + " bytes, " + std::to_string(std::hash<std::string>()(what)) +
             "\n";
    s += "key " + std::string(harness::RegKeyExists(HKEY_LOCAL_MACHINE, harness::kProductKey) ? "there" : "gone");
    for (const char* value : {"Version", "SetupPath"})
        s += std::string("\n") + value + " = " + harness::RegGetString(HKEY_LOCAL_MACHINE, harness::kProductKey, value);
    return s;
}

void ExpectNoWindow(const WatchedRun& r)
{
    EXPECT_TRUE(r.shown.empty()) << "shown:\n" << Join(r.shown);
}

class QuietLife : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness::SetProductValues(nullptr, nullptr);
        harness::RemoveTree(installDir);
    }
    void TearDown() override
    {
        harness::RemoveTree(installDir);
        harness::SetProductValues(nullptr, nullptr);
    }

    // The uninstall's self-removal has finished once the program and the
    // library are gone from the installed copy.
    bool SelfRemovalDone()
    {
        return harness::WaitFor([&] {
            return !harness::FileExists(installDir + "\\KyInstall.exe") &&
                   !harness::FileExists(installDir + "\\Sweepkit.dll");
        }, 20000);
    }

    const std::string installDir = ProgramFiles("Corvalene");
};

// By hand first: install, uninstall from the installed copy. Then the same
// quietly, with a repair between: each quiet run leaves the machine as its
// run by hand did and writes the same log lines besides its own.
TEST_F(QuietLife, SameMachineAsByHand)
{
    SetupRun byHand("quietlife");
    ASSERT_TRUE(byHand.Start());
    byHand.Press(IDC_SETUP_INSTALL);
    HWND lic = byHand.WaitDialog("License Agreement");
    ASSERT_NE(nullptr, lic);
    harness::ClickCenter(GetDlgItem(lic, IDC_LICENSE_AGREE));
    ASSERT_NE(nullptr, byHand.PressYes()) << "no success notice";
    ASSERT_TRUE(byHand.WaitExit(20000));
    const std::string installed = MachineState(installDir);
    const std::vector<std::string> installLog = byHand.Log();
    {
        SetupRun copy(ExistingFolder{installDir + "\\", true});
        ASSERT_TRUE(copy.Start());
        copy.Press(IDC_SETUP_UNINSTALL);
        ASSERT_NE(nullptr, copy.PressYes()) << "no question";
        ASSERT_TRUE(copy.WaitExit(30000));
        ASSERT_TRUE(SelfRemovalDone());
    }
    const std::string uninstalled = MachineState(installDir);
    harness::RemoveTree(installDir);

    SetupRun dist("quietlife");
    WatchedRun install = dist.RunWatched("/quiet /install");
    ASSERT_TRUE(install.ended);
    EXPECT_EQ(0u, install.exitCode);
    ExpectNoWindow(install);
    EXPECT_EQ(installed, MachineState(installDir));
    EXPECT_EQ(Join(installLog), Join(WithoutQuietLines(dist.Log())));

    // A repair brings back a product file the user deleted.
    ASSERT_TRUE(DeleteFileA((installDir + "\\words.txt").c_str()));
    SetupRun again("quietlife", false);
    WatchedRun repair = again.RunWatched("/quiet /repair");
    ASSERT_TRUE(repair.ended);
    EXPECT_EQ(0u, repair.exitCode);
    ExpectNoWindow(repair);
    EXPECT_EQ(installed, MachineState(installDir));

    // The exit code arrives while the self-removal still waits for the
    // program to end: the program does not wait for it (which would hold
    // it up for the library's whole wait, 30 s).
    SetupRun copy(ExistingFolder{installDir + "\\", true});
    WatchedRun uninstall = copy.RunWatched("/quiet /uninstall", 15000);
    ASSERT_TRUE(uninstall.ended) << "the program's exit was held up";
    EXPECT_EQ(0u, uninstall.exitCode);
    ExpectNoWindow(uninstall);
    ASSERT_TRUE(SelfRemovalDone());
    EXPECT_EQ(uninstalled, MachineState(installDir));
    std::vector<std::string> log = copy.Log();
    EXPECT_TRUE(LogInOrder(log, {"Quiet mode: /quiet /uninstall", "Quiet mode: Uninstall", "StartSetup lpproc ",
                                 "OnDllEnd  ", "KYINSTALL_MESSAGE: Run me.", "DelMe  ",
                                 installDir + "\\Worklane.dll Deleted", "DelMe ... ", "Quiet mode: exit code 0"}))
        << Join(log);
}

// A quiet install that fails at a step: 1603, the engine's text in the
// log, and the machine as it was before.
TEST_F(QuietLife, FailedRunIsUndone)
{
    const std::string target = ProgramFiles("kytest-quiet-failing");
    harness::RemoveTree(target);
    CreateDirectoryA(target.c_str(), nullptr);
    harness::WriteFile(target + "\\readme.txt", "kept read-only by the user");
    SetFileAttributesA((target + "\\readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string before = MachineState(target);

    SetupRun run("quietfailing");
    harness::WriteFile(run.Dir() + "Install.xml",
                       "<script product=\"Corvalene\" installdir=\"{programfiles}\\kytest-quiet-failing\">"
                       "<copy from=\"product\\words.txt\" to=\"{installdir}\\words.txt\"/>"
                       "<regset key=\"HKLM\\SOFTWARE\\tamboril\" name=\"Version\" value=\"1.0.0\"/>"
                       "<copy from=\"product\\readme.txt\" to=\"{installdir}\\readme.txt\"/></script>");
    WatchedRun r = run.RunWatched("/quiet /install");
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(1603u, r.exitCode);
    ExpectNoWindow(r);
    std::vector<std::string> log = run.Log();
    int at = FindMessage(log, "Engine: Script: " + run.Dir() + "Install.xml");
    EXPECT_GE(at, 0) << Join(log);
    EXPECT_TRUE(LogInOrder(log, {"StartSetup lpproc ", "OnDllEnd  ", "Quiet mode: exit code 1603"})) << Join(log);
    EXPECT_EQ(before, MachineState(target));
    SetFileAttributesA((target + "\\readme.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    harness::RemoveTree(target);
}

// A second quiet run started while a first one works ends with 1618 and
// changes nothing; the first finishes whole.
TEST_F(QuietLife, SecondRunWhileOneWorks)
{
    const std::string target = ProgramFiles("kytest-quiet-busy");
    harness::RemoveTree(target);
    SetupRun first("quietbusy1");
    const int kFiles = 6000;
    CreateDirectoryA((first.Dir() + "many").c_str(), nullptr);
    for (int i = 0; i < kFiles; ++i)
        harness::WriteFile(first.Dir() + "many\\f" + std::to_string(i) + ".txt", std::string(512, 'a' + i % 26));
    harness::WriteFile(first.Dir() + "Install.xml",
                       "<script product=\"Corvalene\"><copy from=\"many\" to=\"{programfiles}\\kytest-quiet-busy\"/>"
                       "</script>");
    // The test's own payload is no part of the distribution: the staged
    // manifest, which would refuse it, goes.
    ASSERT_TRUE(DeleteFileA((first.Dir() + "Setup.manifest").c_str()));
    SetupRun second("quietbusy2");
    harness::WriteFile(second.Dir() + "Install.xml",
                       "<script product=\"Corvalene\"><mkdir path=\"{programfiles}\\kytest-quiet-busy2\"/></script>");
    // A program started while another one runs appends to its log but never
    // creates it: the log is there beforehand, as an earlier run leaves it.
    harness::WriteFile(second.LogPath(), "");

    ASSERT_TRUE(first.Proc().Start(first.Exe(), "/quiet /install"));
    ASSERT_TRUE(harness::WaitFor([&] { return harness::FileExists(target); }, 15000)) << "the first run never began";
    WatchedRun r = second.RunWatched("/quiet /install");
    ASSERT_TRUE(r.ended);
    EXPECT_TRUE(first.Proc().Running()) << "the first run ended before the second: make it longer";
    EXPECT_EQ(1618u, r.exitCode);
    ExpectNoWindow(r);
    EXPECT_FALSE(harness::FileExists(ProgramFiles("kytest-quiet-busy2")));
    EXPECT_NE(-1, FindMessage(second.Log(), "Quiet mode: exit code 1618"));

    ASSERT_TRUE(first.WaitExit(60000));
    EXPECT_EQ(0u, first.Proc().ExitCode());
    std::map<std::string, std::string> copied;
    Walk(target + "\\", "", copied);
    EXPECT_EQ(static_cast<size_t>(kFiles), copied.size());
    harness::RemoveTree(target);
    harness::RemoveTree(ProgramFiles("kytest-quiet-busy2"));
}

}  // namespace
