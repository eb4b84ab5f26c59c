// The sample distribution's own scripts, run by the engine from a copy of
// the distribution folder: install, repair, and uninstall both from the
// installed copy and from the distribution.
#include "tests/engine/EngineHost.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>

namespace enginetest {
namespace {

const char kTamboril[] = "SOFTWARE\\tamboril";
const char kUninstallEntry[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvalene";

std::string StartMenuLink()
{
    return ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Corvalene.lnk";
}

// Gives 0xDEADBEEF when the value is missing, is not a DWORD or has the wrong size, so a failed
// read can't be taken for a real 0 or 1.
DWORD ReadNumber(const char* name)
{
    DWORD type = 0, value = 0xDEADBEEF;
    std::string bytes;
    if (harness::RegGetRaw(HKEY_LOCAL_MACHINE, kUninstallEntry, name, type, bytes) && type == REG_DWORD &&
        bytes.size() == sizeof value)
        memcpy(&value, bytes.data(), sizeof value);
    return value;
}

class WorklaneSample : public ::testing::Test {
protected:
    // Removes what an earlier, broken run may have left in the real Program Files, registry and
    // Start menu; otherwise a stale file could pass for an installed one.
    void SetUp() override
    {
        installDir = ProgramFilesFolder() + "\\Corvalene";
        harness::RemoveTree(installDir);
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kTamboril);
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntry);
        DeleteFileA(StartMenuLink().c_str());
        // The distribution as build/dist lays it out; the art and the
        // front end are stand-ins.
        CopyTree(KY_SAMPLE_DIR, dist);
        CopyTree(TestBinFolder() + "\\engine_sleeper.exe", dist + "\\KyInstall.exe");
        CopyTree(TestBinFolder() + "\\engine_sleeper.exe", dist + "\\product\\Corvalene.exe");
        CopyTree(TestBinFolder() + "\\Worklane.dll", dist + "\\Worklane.dll");
        CopyTree(TestBinFolder() + "\\Sweepkit.dll", dist + "\\Sweepkit.dll");
        WriteText(dist + "\\setup.bmp", "BM setup art");
        WriteText(dist + "\\image\\tipdia.bmp", "BM tip art");
        // Taken after the last file is written and before any script runs, so any later difference
        // comes from a script.
        distBefore = Listing(dist);
        // The host loads a copy of its own, so the Worklane.dll in the distribution is only a file
        // to be installed.
        ASSERT_TRUE(host.Load());
    }
    void TearDown() override
    {
        harness::RemoveTree(installDir);
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kTamboril);
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntry);
        DeleteFileA(StartMenuLink().c_str());
        EXPECT_TRUE(host.Unload());
    }

    // A clean run gives exactly one notice with code 0 and shows no message box. The ASSERT leaves
    // only this function, so the calling test goes on to its next step.
    void RunClean(const std::string& script)
    {
        RunResult r = host.Run(script);
        ASSERT_EQ(1, r.notices) << script;
        EXPECT_EQ(0u, r.wParam) << script;
        for (const MessageBoxSeen& box : r.boxes)
            ADD_FAILURE() << script << ":\n" << box.text;
    }

    // Used after both install and repair, so a repair has to bring back the same state as a fresh
    // install.
    void ExpectInstalled()
    {
        const char* files[] = {"product\\Corvalene.exe", "product\\readme.txt", "product\\lessons.dat",
                               "product\\words.txt"};
        for (const char* f : files) {
            // Drops the 8 characters of "product\": product\readme.txt is installed as readme.txt,
            // directly in the install folder.
            std::string name = std::string(f).substr(8);
            EXPECT_EQ(ReadText(dist + "\\" + f), ReadText(installDir + "\\" + name)) << name;
        }
        // These keep their relative paths, so image\tipdia.bmp stays in its subfolder.
        const char* setupFiles[] = {"KyInstall.exe", "Worklane.dll", "Sweepkit.dll", "setup.bmp",
                                    "image\\tipdia.bmp", "license.txt", "UnInstall.xml"};
        for (const char* f : setupFiles)
            EXPECT_EQ(ReadText(dist + "\\" + f), ReadText(installDir + "\\" + f)) << f;
        // Of the three scripts only UnInstall.xml belongs in the installed copy.
        EXPECT_FALSE(harness::FileExists(installDir + "\\Install.xml"));
        EXPECT_FALSE(harness::FileExists(installDir + "\\repair.xml"));
        EXPECT_EQ("1.0.0", ReadValue(HKEY_LOCAL_MACHINE, kTamboril, "Version"));
        EXPECT_EQ(installDir, ReadValue(HKEY_LOCAL_MACHINE, kTamboril, "SetupPath"));

        harness::ShellLinkRead link = harness::ReadShellLink(StartMenuLink());
        EXPECT_TRUE(link.ok);
        EXPECT_EQ(installDir + "\\Corvalene.exe", link.target);
        EXPECT_EQ(installDir, link.workFolder);
        EXPECT_EQ(installDir + "\\Corvalene.exe", link.icon);

        struct Text { const char* name; std::string value; };
        const Text texts[] = {
            {"DisplayName", "Corvalene"},
            {"DisplayVersion", "1.0.0"},
            {"Publisher", "Tamboril Software"},
            {"DisplayIcon", installDir + "\\Corvalene.exe"},
            {"InstallLocation", installDir},
            {"UninstallString", "\"" + installDir + "\\KyInstall.exe\""},
        };
        for (const Text& t : texts)
            EXPECT_EQ(t.value, ReadValue(HKEY_LOCAL_MACHINE, kUninstallEntry, t.name)) << t.name;
        EXPECT_EQ(1u, ReadNumber("NoModify"));
        EXPECT_EQ(1u, ReadNumber("NoRepair"));
        EXPECT_LT(0u, ReadNumber("EstimatedSize"));
        // Together with the line above this accepts any size except 0, but not the marker
        // ReadNumber gives for a missing value.
        EXPECT_GT(0xDEADBEEFu, ReadNumber("EstimatedSize"));
    }

    // What the uninstall leaves: the three files in use while it runs from
    // the installed copy, for the front end and Sweepkit to remove.
    void ExpectUninstalled()
    {
        EXPECT_EQ("KyInstall.exe Sweepkit.dll Worklane.dll ", Names(installDir));
        EXPECT_FALSE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, kTamboril));
        EXPECT_FALSE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallEntry));
        EXPECT_FALSE(harness::FileExists(StartMenuLink()));
        // Holds for both ways of uninstalling: the distribution must be just as it was before the
        // first script.
        EXPECT_EQ(distBefore, Listing(dist));
    }

    // Puts a space after every name, the last one too, which is why the expected text ends in one.
    static std::string Names(const std::string& folder)
    {
        std::string s;
        for (const std::string& n : FolderNames(folder))
            s += n + " ";
        return s;
    }

    EngineHost host;
    ScratchFolder scratch{"ky-engine-sample"};
    // Built from scratch, so it must be declared after it. The space in the name puts every script
    // run from here under a path with a space.
    std::string dist = scratch / "Corvalene CD";
    std::string installDir;
    std::vector<std::string> distBefore;
};

TEST_F(WorklaneSample, InstallRepairAndUninstallFromTheInstalledCopy)
{
    RunClean(dist + "\\Install.xml");
    ExpectInstalled();

    // One kind of damage after another: missing files, a missing link, a file with wrong content,
    // a single lost value and a whole lost key. The altered readme.txt shows that repair replaces
    // files that exist and doesn't only fill gaps.
    DeleteFileA((installDir + "\\words.txt").c_str());
    DeleteFileA((installDir + "\\Corvalene.exe").c_str());
    DeleteFileA(StartMenuLink().c_str());
    WriteText(installDir + "\\readme.txt", "damaged");
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kTamboril, "Version");
    harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntry);
    RunClean(dist + "\\repair.xml");
    ExpectInstalled();

    // This script lies in the folder it is removing, together with the library and front end it
    // leaves behind.
    RunClean(installDir + "\\UnInstall.xml");
    ExpectUninstalled();
}

// The script runs from outside the install folder here, yet the same three files are expected to
// remain there.
TEST_F(WorklaneSample, UninstallFromTheDistributionLeavesItAlone)
{
    RunClean(dist + "\\Install.xml");
    ExpectInstalled();
    RunClean(dist + "\\UnInstall.xml");
    ExpectUninstalled();
}

}  // namespace
}  // namespace enginetest
