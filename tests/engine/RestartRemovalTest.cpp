// What cannot be removed now: a file another program holds open (no
// sharing) goes on the system's remove-at-restart list, the rest is
// removed, the run says so and ends with kTaskRestart; `wineboot -r` plays
// the restart, after which the file is gone. A run undone after the
// scheduling takes its entry back.
#include "engine/Journal.h"
#include "tests/engine/EngineHost.h"

#include <gtest/gtest.h>

namespace enginetest {
namespace {

const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// The list's raw data (reg query stops at its empty entries).
std::string RestartList()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::string();
    DWORD size = 0;
    std::string data;
    if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS &&
        size) {
        data.resize(size);
        RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(&data[0]),
                         &size);
        data.resize(size);
    }
    RegCloseKey(key);
    return data;
}

bool Listed(const std::string& path)
{
    std::string list = RestartList();
    std::string wanted = "\\??\\" + path;
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find('\0', at);
        if (end == std::string::npos)
            end = list.size();
        if (lstrcmpiA(list.substr(at, end - at).c_str(), wanted.c_str()) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

// Plays the machine's restart: Wine carries the list out.
bool Restart()
{
    harness::Process boot;
    return boot.Start("C:\\windows\\system32\\wineboot.exe", "-r") && boot.WaitExit(60000);
}

class RestartRemoval : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Load());
        for (const char* name : {"a.txt", "held.txt", "b.txt"})
            WriteText(target + "\\" + name, std::string("the product's ") + name);
    }
    void TearDown() override
    {
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_TRUE(host.Unload());
        harness::RegDeleteKeyTree(HKEY_CURRENT_USER, "Software\\KyEngineTest");
    }

    std::string Script(const std::string& name, const std::string& tail)
    {
        std::string path = scratch / name;
        WriteText(path, "<script product=\"Restart Check\" installdir=\"target\">\n"
                        "  <delete path=\"{installdir}\\a.txt\"/>\n"
                        "  <delete path=\"{installdir}\\held.txt\"/>\n"
                        "  <delete path=\"{installdir}\\b.txt\"/>\n"
                        "  <regset key=\"HKCU\\Software\\KyEngineTest\" name=\"Mode\" value=\"gone\"/>\n" +
                            tail + "</script>\n");
        return path;
    }
    void Hold()
    {
        held = CreateFileA((target + "\\held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
    }

    ScratchFolder scratch{"ky-restart"};
    std::string target = scratch / "target";
    EngineHost host;
    HANDLE held = INVALID_HANDLE_VALUE;
};

TEST_F(RestartRemoval, FileInUseGoesAtTheNextRestart)
{
    const std::string script = Script("uninstall.xml", "");
    const std::string heldPath = target + "\\held.txt";
    struct Case { const char* what; int mode; };
    const Case cases[] = {{"quiet", kExecQuiet}, {"by hand", kExecWindowed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(heldPath, "the product's held.txt");
        Hold();
        host.SetMode(c.mode);
        RunResult r = host.Run(script);
        ASSERT_EQ(1, r.notices);
        EXPECT_EQ(kTaskRestart, r.wParam);
        std::string told = c.mode == kExecQuiet ? (r.reports.empty() ? "" : r.reports[0])
                                                : (r.boxes.empty() ? "" : r.boxes[0].text);
        EXPECT_EQ(1u, r.reports.size() + r.boxes.size());
        EXPECT_NE(std::string::npos, told.find("A restart finishes the removal")) << told;
        EXPECT_NE(std::string::npos, told.find(heldPath)) << told;
        EXPECT_EQ("<missing>", ReadText(target + "\\a.txt"));
        EXPECT_EQ("<missing>", ReadText(target + "\\b.txt"));
        EXPECT_EQ("gone", ReadValue(HKEY_CURRENT_USER, "Software\\KyEngineTest", "Mode"));
        EXPECT_TRUE(Listed(heldPath));
        EXPECT_FALSE(harness::FileExists(worklane::Journal::DefaultPath()));
        CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
        EXPECT_TRUE(harness::FileExists(heldPath));
        ASSERT_TRUE(Restart());
        EXPECT_FALSE(harness::FileExists(heldPath)) << "not removed at the restart";
        EXPECT_FALSE(Listed(heldPath));
        EXPECT_EQ(std::vector<std::string>(), FolderNames(target));
    }
}

// A step after the scheduling fails: the run is undone, the held file's
// entry comes off the list again, and the list is as before.
TEST_F(RestartRemoval, UndoneRunTakesItsEntryBack)
{
    const std::string script =
        Script("failing.xml", "  <copy from=\"missing.txt\" to=\"{installdir}\\missing.txt\"/>\n");
    const std::string listBefore = RestartList();
    Hold();
    host.SetMode(kExecQuiet);
    RunResult r = host.Run(script);
    ASSERT_EQ(1, r.notices);
    EXPECT_EQ(kTaskFailed, r.wParam);
    EXPECT_EQ(listBefore, RestartList());
    CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
    for (const char* name : {"a.txt", "held.txt", "b.txt"})
        EXPECT_EQ(std::string("the product's ") + name, ReadText(target + "\\" + name));
    EXPECT_EQ("<missing>", ReadValue(HKEY_CURRENT_USER, "Software\\KyEngineTest", "Mode"));
}

// A folder the run deletes, with a file in it that another program holds:
// what the end of the run cannot remove from the set-aside folder waits
// for the restart, with the folder; nothing set aside is left after it.
TEST_F(RestartRemoval, SetAsideFolderInUseGoesAtTheNextRestart)
{
    const std::string inside = target + "\\sub\\held.txt";
    WriteText(inside, "held inside");
    WriteText(target + "\\sub\\free.txt", "free");
    const std::string script = scratch / "folder.xml";
    WriteText(script, "<script product=\"Restart Check\" installdir=\"target\">\n"
                      "  <delete path=\"{installdir}\\sub\"/>\n"
                      "</script>\n");
    held = CreateFileA(inside.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    host.SetMode(kExecQuiet);
    RunResult r = host.Run(script);
    ASSERT_EQ(1, r.notices);
    std::string told = r.reports.empty() ? "" : r.reports[0];
    EXPECT_EQ(kTaskRestart, r.wParam) << told;
    EXPECT_NE(std::string::npos, told.find("A restart finishes the removal")) << told;
    EXPECT_FALSE(harness::FileExists(target + "\\sub"));
    CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(Restart());
    EXPECT_EQ(std::vector<std::string>({"a.txt", "b.txt", "held.txt"}), FolderNames(target))
        << "something set aside is left after the restart";
}

}  // namespace
}  // namespace enginetest
