// What administrators and deployment tools rely on, with the real
// program, engine and self-removal library: the installed-programs entry
// after an install and a repair, and its quiet uninstall command run as a
// tool would run it; /log:PATH; a damaged copy of the distribution that
// never installs; the usage box of /?.
#include "tests/app/SetupRun.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <functional>

using harness::FindMessage;

namespace {

const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvalene";

std::string InstallDir()
{
    char pf[MAX_PATH] = {};
    ExpandEnvironmentStringsA("%ProgramFiles%", pf, MAX_PATH);
    return std::string(pf) + "\\Corvalene";
}

std::string CommonLink()
{
    char buf[MAX_PATH] = {};
    ExpandEnvironmentStringsA("%ProgramData%", buf, MAX_PATH);
    return std::string(buf) + "\\Microsoft\\Windows\\Start Menu\\Programs\\Corvalene.lnk";
}

// The bytes of every file below folder.
ULONGLONG TreeBytes(const std::string& folder)
{
    ULONGLONG total = 0;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            total += TreeBytes(folder + "\\" + name);
        else
            total += (static_cast<ULONGLONG>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return total;
}

DWORD ReadDword(const char* key, const char* name)
{
    DWORD type = 0;
    std::string bytes;
    if (!harness::RegGetRaw(HKEY_LOCAL_MACHINE, key, name, type, bytes) || type != REG_DWORD || bytes.size() != 4)
        return 0xFFFFFFFF;
    DWORD value;
    memcpy(&value, bytes.data(), 4);
    return value;
}

std::string Today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    wsprintfA(text, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

// Everything the sample's scripts touch, file by file and value by value.
std::string MachineState()
{
    std::string s;
    std::vector<std::string> files;
    std::function<void(const std::string&)> walk = [&](const std::string& folder) {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE)
            return;
        do {
            std::string name = fd.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string path = folder + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                s += path + "\\\n";
                walk(path);
            } else {
                s += path + " " + std::to_string(std::hash<std::string>()(harness::ReadFile(path))) + "\n";
            }
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    };
    s += harness::FileExists(InstallDir()) ? "install folder there\n" : "no install folder\n";
    walk(InstallDir());
    s += harness::FileExists(CommonLink()) ? "link there\n" : "no link\n";
    for (const char* key : {kUninstallKey, harness::kProductKey})
        s += std::string(key) + (harness::RegKeyExists(HKEY_LOCAL_MACHINE, key) ? " there\n" : " gone\n");
    return s;
}

class SupportLife : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    void Clean()
    {
        harness::RemoveTree(InstallDir());
        DeleteFileA(CommonLink().c_str());
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey);
        harness::SetProductValues(nullptr, nullptr);
    }
    bool SelfRemovalDone()
    {
        return harness::WaitFor([&] {
            return !harness::FileExists(InstallDir() + "\\KyInstall.exe") &&
                   !harness::FileExists(InstallDir() + "\\Sweepkit.dll");
        }, 20000);
    }
};

// The entry after a quiet install (with /log:PATH) and after a repair;
// then its QuietUninstallString run as a deployment tool runs it, which
// removes the product and the entry.
TEST_F(SupportLife, DeploymentToolsReadTheEntry)
{
    SetupRun dist("support-entry");
    const std::string logCopy = dist.Dir() + "admin logs\\install.log";
    CreateDirectoryA((dist.Dir() + "admin logs").c_str(), nullptr);
    WatchedRun install = dist.RunWatched("/quiet /install \"/log:" + logCopy + "\"");
    ASSERT_TRUE(install.ended);
    ASSERT_EQ(0u, install.exitCode);

    const std::string quietUninstall = "\"" + InstallDir() + "\\KyInstall.exe\" /quiet /uninstall";
    auto expectEntry = [&](const char* when) {
        EXPECT_EQ(quietUninstall, harness::RegGetString(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString"))
            << when;
        ULONGLONG bytes = TreeBytes(InstallDir());
        ASSERT_GT(bytes, 1024u * 1024u) << when;
        EXPECT_EQ((bytes + 1023) / 1024, ReadDword(kUninstallKey, "EstimatedSize")) << when << ", " << bytes
                                                                                    << " bytes installed";
        EXPECT_EQ(Today(), harness::RegGetString(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallDate")) << when;
    };
    expectEntry("after the install");

    // The administrator's file: the front end's lines and the engine's
    // run log of the same run, the engine's between the start of the run
    // and its end.
    std::string text = harness::ReadFile(logCopy);
    std::vector<std::string> parts = {"Quiet mode: /quiet /install", "StartSetup lpproc ",
                                      "Worklane run log: " + dist.Dir() + "Install.xml (quiet)",
                                      "<copy> at line 13, Copying " + dist.Dir() + "product\\Corvalene.exe: done in ",
                                      "<regset> at line 42, Writing HKLM\\" + std::string(kUninstallKey) +
                                          "\\EstimatedSize: done in ",
                                      "outcome: done (0)", "OnDllEnd  ", "Quiet mode: exit code 0"};
    size_t at = 0;
    for (const std::string& part : parts) {
        size_t found = text.find(part, at);
        EXPECT_NE(std::string::npos, found) << "no \"" << part << "\" after offset " << at << " in\n" << text;
        if (found != std::string::npos)
            at = found + part.size();
    }
    // The front end's own log is as it always was: no engine lines in it.
    for (const std::string& line : dist.Log())
        EXPECT_EQ(std::string::npos, line.find("Worklane run log")) << line;

    // A repair after the user replaced a file with a bigger one and the
    // entry lost its values: they come back right.
    harness::WriteFile(InstallDir() + "\\readme.txt", std::string(300000, 'r'));
    harness::RegSetDword(HKEY_LOCAL_MACHINE, kUninstallKey, "EstimatedSize", 1);
    harness::RegSetString(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString", "stale");
    SetupRun again("support-entry", false);
    WatchedRun repair = again.RunWatched("/quiet /repair");
    ASSERT_TRUE(repair.ended);
    ASSERT_EQ(0u, repair.exitCode);
    expectEntry("after the repair");

    // The command as a deployment tool runs it: that command line, whole.
    std::string line = harness::RegGetString(HKEY_LOCAL_MACHINE, kUninstallKey, "QuietUninstallString");
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back('\0');
    ASSERT_TRUE(CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << line;
    CloseHandle(pi.hThread);
    DWORD waited = WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(pi.hProcess, &code);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    ASSERT_EQ(WAIT_OBJECT_0, waited) << line;
    const DWORD exited = GetTickCount();
    EXPECT_EQ(0u, code);
    // The product's detection is gone by the exit code; the folder follows
    // once the self-removal has its turn (a figure, not judged).
    EXPECT_FALSE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, harness::kProductKey));
    EXPECT_TRUE(SelfRemovalDone());
    EXPECT_TRUE(harness::WaitFor([] { return !harness::FileExists(InstallDir()); }, 30000))
        << "the install folder is still there";
    std::printf("the install folder went %lu ms after the exit code\n",
                static_cast<unsigned long>(GetTickCount() - exited));
    EXPECT_FALSE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, harness::kProductKey));
    EXPECT_FALSE(harness::FileExists(CommonLink()));
}

// One byte of one file of the staged distribution changed, or one file
// removed: the quiet install ends with 1603, its log names the file and
// says the medium is damaged, and the machine is as it was.
TEST_F(SupportLife, DamagedDistributionNeverInstalls)
{
    struct Case {
        const char* what;
        const char* file;
        bool remove;
        const char* says;
    };
    const Case cases[] = {
        {"one byte changed", "license.txt", false,
         "is not the one the distribution was made with (its size or content differs)"},
        {"one byte changed in the last copy", "UnInstall.xml", false,
         "is not the one the distribution was made with (its size or content differs)"},
        {"a file removed", "product\\words.txt", true, "is missing from it"},
    };
    for (const Case& c : cases) {
        SetupRun dist("support-damaged");
        std::string path = dist.Dir() + c.file;
        if (c.remove) {
            ASSERT_TRUE(DeleteFileA(path.c_str())) << c.what;
        } else {
            std::string bytes = harness::ReadFile(path);
            ASSERT_FALSE(bytes.empty()) << c.what;
            bytes[bytes.size() / 3] ^= 0x20;
            harness::WriteFile(path, bytes);
        }
        const std::string before = MachineState();
        WatchedRun run = dist.RunWatched("/quiet /install");
        ASSERT_TRUE(run.ended) << c.what;
        EXPECT_EQ(1603u, run.exitCode) << c.what;
        EXPECT_TRUE(run.shown.empty()) << c.what << ": shown\n" << Join(run.shown);
        std::vector<std::string> log = dist.Log();
        EXPECT_NE(-1, FindMessage(log, std::string("Engine: Reason: The installation medium is damaged: the file ") +
                                           c.file + " " + c.says + ". Copy the distribution again from its source."))
            << c.what << "\n" << Join(log);
        EXPECT_EQ(before, MachineState()) << c.what;
    }
}

// By hand /? shows the usage in a box and ends; with /quiet the usage
// goes to the log and the run ends with 1639, nothing done.
TEST_F(SupportLife, UsageBox)
{
    SetupRun dist("support-usage");
    harness::Process& p = dist.Proc();
    ASSERT_TRUE(p.Start(dist.Exe(), "/?"));
    HWND box = p.WaitWindow("Corvalene Setup", 15000);
    ASSERT_NE(nullptr, box);
    std::string text = harness::MessageBoxText(box);
    for (const char* part : {"/quiet /install", "/quiet /uninstall", "/log:PATH", "1602", "1603", "1605", "1618",
                             "1639"})
        EXPECT_NE(std::string::npos, text.find(part)) << part << " in\n" << text;
    EXPECT_TRUE(p.Windows("#32770").size() == 1 && !FindWindowA(nullptr, "License Agreement"));
    SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    ASSERT_TRUE(p.WaitExit(15000));
    EXPECT_EQ(0u, p.ExitCode());
    EXPECT_FALSE(harness::FileExists(InstallDir()));

    WatchedRun quiet = dist.RunWatched("/quiet /install /?");
    ASSERT_TRUE(quiet.ended);
    EXPECT_EQ(1639u, quiet.exitCode);
    EXPECT_TRUE(quiet.shown.empty()) << Join(quiet.shown);
    std::vector<std::string> log = dist.Log();
    EXPECT_TRUE(LogInOrder(log, {"Quiet mode: /quiet /install /?", "Quiet mode: /? shows the usage and carries nothing out",
                                 "Quiet mode: Corvalene Setup",
                                 "Quiet mode: KyInstall.exe /quiet /install       installs without any window",
                                 "Quiet mode:   1639  the command line was not understood; nothing done",
                                 "Quiet mode: exit code 1639"}))
        << Join(log);
    EXPECT_FALSE(harness::FileExists(InstallDir()));
}

}  // namespace
