// The sample distribution's own scripts, run by the engine from a copy of
// the distribution folder: install, repair, and uninstall both from the
// installed copy and from the distribution.
#include "tests/engine/EngineHost.h"

#include <gtest/gtest.h>

namespace enginetest {
namespace {

const char kTamboril[] = "SOFTWARE\\tamboril";

class WorklaneSample : public ::testing::Test {
protected:
    void SetUp() override
    {
        installDir = ProgramFilesFolder() + "\\Corvalene";
        harness::RemoveTree(installDir);
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kTamboril);
        // The distribution as build/dist lays it out; the art and the
        // front end are stand-ins.
        CopyTree(KY_SAMPLE_DIR, dist);
        CopyTree(TestBinFolder() + "\\engine_sleeper.exe", dist + "\\KyInstall.exe");
        CopyTree(TestBinFolder() + "\\Worklane.dll", dist + "\\Worklane.dll");
        CopyTree(TestBinFolder() + "\\Sweepkit.dll", dist + "\\Sweepkit.dll");
        WriteText(dist + "\\setup.bmp", "BM setup art");
        WriteText(dist + "\\image\\tipdia.bmp", "BM tip art");
        distBefore = Listing(dist);
        ASSERT_TRUE(host.Load());
    }
    void TearDown() override
    {
        harness::RemoveTree(installDir);
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kTamboril);
        EXPECT_TRUE(host.Unload());
    }

    void RunClean(const std::string& script)
    {
        RunResult r = host.Run(script);
        ASSERT_EQ(1, r.notices) << script;
        EXPECT_EQ(0u, r.wParam) << script;
        for (const MessageBoxSeen& box : r.boxes)
            ADD_FAILURE() << script << ":\n" << box.text;
    }

    void ExpectInstalled()
    {
        const char* files[] = {"product\\readme.txt", "product\\lessons.dat", "product\\words.txt"};
        for (const char* f : files) {
            std::string name = std::string(f).substr(8);
            EXPECT_EQ(ReadText(dist + "\\" + f), ReadText(installDir + "\\" + name)) << name;
        }
        const char* setupFiles[] = {"KyInstall.exe", "Worklane.dll", "Sweepkit.dll", "setup.bmp",
                                    "image\\tipdia.bmp", "license.txt", "UnInstall.xml"};
        for (const char* f : setupFiles)
            EXPECT_EQ(ReadText(dist + "\\" + f), ReadText(installDir + "\\" + f)) << f;
        EXPECT_FALSE(harness::FileExists(installDir + "\\Install.xml"));
        EXPECT_FALSE(harness::FileExists(installDir + "\\repair.xml"));
        EXPECT_EQ("1.0.0", ReadValue(HKEY_LOCAL_MACHINE, kTamboril, "Version"));
        EXPECT_EQ(installDir, ReadValue(HKEY_LOCAL_MACHINE, kTamboril, "SetupPath"));
    }

    // What the uninstall leaves: the three files in use while it runs from
    // the installed copy, for the front end and Sweepkit to remove.
    void ExpectUninstalled()
    {
        EXPECT_EQ("KyInstall.exe Sweepkit.dll Worklane.dll ", Names(installDir));
        EXPECT_FALSE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, kTamboril));
        EXPECT_EQ(distBefore, Listing(dist));
    }

    static std::string Names(const std::string& folder)
    {
        std::string s;
        for (const std::string& n : FolderNames(folder))
            s += n + " ";
        return s;
    }

    EngineHost host;
    ScratchFolder scratch{"ky-engine-sample"};
    std::string dist = scratch / "Corvalene CD";
    std::string installDir;
    std::vector<std::string> distBefore;
};

TEST_F(WorklaneSample, InstallRepairAndUninstallFromTheInstalledCopy)
{
    RunClean(dist + "\\Install.xml");
    ExpectInstalled();

    DeleteFileA((installDir + "\\words.txt").c_str());
    WriteText(installDir + "\\readme.txt", "damaged");
    RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kTamboril, "Version");
    RunClean(dist + "\\repair.xml");
    ExpectInstalled();

    RunClean(installDir + "\\UnInstall.xml");
    ExpectUninstalled();
}

TEST_F(WorklaneSample, UninstallFromTheDistributionLeavesItAlone)
{
    RunClean(dist + "\\Install.xml");
    ExpectInstalled();
    RunClean(dist + "\\UnInstall.xml");
    ExpectUninstalled();
}

}  // namespace
}  // namespace enginetest
