// Worklane.dll carrying out scripts for a host window: every verb, the
// install folder's two sources, and runs that must stop with a message
// box before or during their steps.
#include "tests/engine/EngineHost.h"

#include <aclapi.h>
#include <algorithm>
#include <sddl.h>
#include <gtest/gtest.h>
#include <shlobj.h>

namespace enginetest {
namespace {

// Scripts write below this key in their own spelling, HKLM\SOFTWARE\KyEngineTest. The fixture
// removes the whole tree before and after a test, so a key name outside it would need its own
// cleanup.
const char kTestKey[] = "SOFTWARE\\KyEngineTest";
// The key whose SetupPath value gives {installdir} when a script has no installdir attribute. One
// test writes it and another needs it gone.
const char kTamboril[] = "SOFTWARE\\tamboril";

// Each name is followed by a space, the last one too, so {"full.lnk", "new"} gives "full.lnk new
// ". Expected strings must therefore end in a space, and an empty folder gives "".
std::string Joined(const std::vector<std::string>& names)
{
    std::string s;
    for (const std::string& n : names)
        s += n + " ";
    return s;
}

// GoogleTest builds a new fixture object for each test, so no test sees another's host or scratch
// folder. The registry outlives the object, which is why SetUp and TearDown clear it by hand.
class WorklaneRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ASSERT forms matter here: a fatal failure in SetUp makes GoogleTest skip the test
        // body, so no script is run without a window or a loaded library. TearDown still runs.
        ASSERT_NE(nullptr, host.Window());
        ASSERT_TRUE(host.Load()) << host.LibraryPath();
        // Clears what a run broken off earlier may have left, since several tests check that a
        // value was written or that a key is absent.
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kTestKey);
        harness::RegDeleteKeyTree(HKEY_CURRENT_USER, "Software\\KyEngineTest");
    }
    void TearDown() override
    {
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kTestKey);
        harness::RegDeleteKeyTree(HKEY_CURRENT_USER, "Software\\KyEngineTest");
        // This key is removed only here, not in SetUp. A test that depends on its absence has to
        // delete it for itself.
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kTamboril);
        // Unload has to come before DeleteCopy, because Windows does not delete the file of a DLL
        // that is still loaded in the process.
        EXPECT_TRUE(host.Unload());
        EXPECT_TRUE(host.DeleteCopy()) << "error " << GetLastError();
    }

    // Writes the body below the scratch folder and returns the full path to hand to Run. Relative
    // paths in a script start from the folder it lies in, so a plain name such as "a.xml" makes
    // them relative to the scratch folder itself. Loops reuse one name and overwrite the file each
    // round.
    std::string Script(const std::string& name, const std::string& body)
    {
        std::string path = scratch / name;
        WriteText(path, body);
        return path;
    }

    EngineHost host;
    ScratchFolder scratch{"ky-engine-run"};
};

TEST_F(WorklaneRun, EveryVerbDoesItsWork)
{
    WriteText(scratch / "payload\\readme.txt", "Corvalene readme\r\n");
    WriteText(scratch / "payload\\sub\\words.txt", "alpha\r\nbeta\r\n");
    WriteText(scratch / "payload\\sub\\deeper\\lesson.dat", "lesson 1");
    WriteText(scratch / "payload\\frozen.txt", "from read-only media");
    // The source is read-only so that the copy can be checked for not inheriting the attribute,
    // which would make the installed file hard to replace or remove later.
    SetFileAttributesA((scratch / "payload\\frozen.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    std::string target = scratch / "target";
    WriteText(target + "\\stale\\old.txt", "old");
    WriteText(target + "\\stale\\locked.txt", "kept read-only by the user");
    // A read-only file inside a folder to be deleted: the delete step has to get past the
    // attribute, or the folder "stale" would remain.
    SetFileAttributesA((target + "\\stale\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    WriteText(target + "\\lonely.txt", "one file");

    // The script lies one folder down, so ".." reaches the payload.
    std::string script = Script("scripts\\verbs.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<script product=\"Verb Check\" installdir=\"..\\target\">\n"
        "  <!-- folders -->\n"
        "  <mkdir path=\"{installdir}\\empty\\deeper\"/>\n"
        "  <mkdir path=\"{installdir}\\empty\"/>\n"
        "  <copy from=\"..\\payload\\readme.txt\" to=\"{installdir}\\readme.txt\"/>\n"
        "  <copy from=\"..\\payload\\readme.txt\" to=\"{installdir}\\new\\folders\\readme.txt\"/>\n"
        "  <copy from=\"../payload\" to=\"{installdir}\\tree\"></copy>\n"
        "  <delete path=\"{installdir}\\tree\\sub\"/>\n"
        "  <delete path=\"{installdir}\\stale\"/>\n"
        "  <delete path=\"{installdir}\\lonely.txt\"/>\n"
        "  <delete path=\"{installdir}\\never-there.txt\"/>\n"
        "  <delete path=\"{installdir}\\no-folder\\never-there.txt\"/>\n"
        "  <regset key=\"HKLM\\SOFTWARE\\KyEngineTest\\Verbs\" name=\"Folder\" value=\"{installdir}\"/>\n"
        "  <regset key=\"HKLM\\SOFTWARE\\KyEngineTest\\Verbs\" name=\"Braces\" value=\"{{6B29FC40}\"/>\n"
        "  <regset key=\"HKEY_CURRENT_USER\\Software\\KyEngineTest\\Verbs\" value=\"default text\"/>\n"
        "  <regset key=\"HKLM\\SOFTWARE\\KyEngineTest\\Gone\\Deep\" name=\"x\" value=\"y\"/>\n"
        "  <regdelete key=\"HKLM\\SOFTWARE\\KyEngineTest\\Gone\"/>\n"
        "  <regdelete key=\"HKLM\\SOFTWARE\\KyEngineTest\\NeverThere\"/>\n"
        "</script>\n");

    RunResult r = host.Run(script);
    ASSERT_TRUE(r.started);
    // One run must send exactly one notice. Its wParam is 0 for success; the tests of refused and
    // failing scripts expect anything but 0.
    ASSERT_EQ(1, r.notices);
    EXPECT_EQ(0u, r.wParam);
    EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : r.boxes[0].text);

    // The script makes empty\deeper first and then its parent again, so this run also shows that
    // mkdir accepts a folder that already exists.
    EXPECT_TRUE(IsFolder(target + "\\empty\\deeper"));
    EXPECT_EQ("Corvalene readme\r\n", ReadText(target + "\\readme.txt"));
    // The folders new\folders are made by no mkdir step, so the copy step has to create the
    // missing parents of its destination.
    EXPECT_EQ("Corvalene readme\r\n", ReadText(target + "\\new\\folders\\readme.txt"));
    EXPECT_EQ("Corvalene readme\r\n", ReadText(target + "\\tree\\readme.txt"));
    EXPECT_EQ("from read-only media", ReadText(target + "\\tree\\frozen.txt"));
    EXPECT_FALSE(GetFileAttributesA((target + "\\tree\\frozen.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    // The folder copy puts the contents of payload straight into tree, not into tree\payload. The
    // folder sub was copied along and then removed by the first delete step, so only the two files
    // remain.
    EXPECT_EQ("frozen.txt readme.txt ", Joined(FolderNames(target + "\\tree")));
    EXPECT_FALSE(harness::FileExists(target + "\\stale"));
    EXPECT_FALSE(harness::FileExists(target + "\\lonely.txt"));
    // Paths with ".." resolved against the scripts folder must end up here and nowhere else. The
    // listing would show a stray folder beside the three expected ones.
    EXPECT_EQ("payload scripts target ", Joined(FolderNames(scratch.Path())));

    const std::string verbs = std::string(kTestKey) + "\\Verbs";
    // The script gave installdir as "..\target", yet the value equals the plain full path: the
    // folder is made absolute and its ".." resolved before {installdir} is filled in.
    EXPECT_EQ(target, ReadValue(HKEY_LOCAL_MACHINE, verbs, "Folder"));
    // A doubled opening brace stands for a literal one, and the closing brace needs no doubling:
    // "{{6B29FC40}" is stored as "{6B29FC40}" and not looked up as a place.
    EXPECT_EQ("{6B29FC40}", ReadValue(HKEY_LOCAL_MACHINE, verbs, "Braces"));
    // The step has no name attribute, so it writes the key's default value, which is read back
    // with a null name.
    EXPECT_EQ("default text", ReadValue(HKEY_CURRENT_USER, "Software\\KyEngineTest\\Verbs", nullptr));
    // The key Gone had a subkey, Deep, so regdelete must remove whole trees. The next check shows
    // that it leaves the parent key alone.
    EXPECT_FALSE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, (std::string(kTestKey) + "\\Gone").c_str()));
    EXPECT_TRUE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, kTestKey));
}

// Links written through the shell's link object and read back through
// it: every attribute, only the required ones, a folder made on the way,
// an existing file replaced; the per-machine places come from the shell.
TEST_F(WorklaneRun, ShortcutsAreShellLinks)
{
    const std::string appData = ShellFolder(CSIDL_COMMON_APPDATA) + "\\KyEngineTest";
    const std::string desktopLink = ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\KyEngineTest.lnk";
    const std::string menuLink = ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\KyEngineTest\\Deeper\\Plain.lnk";
    // These places are shared by the whole machine and lie outside the scratch folder, so
    // leftovers must go first. Otherwise an old link could satisfy the checks below.
    harness::RemoveTree(appData);
    harness::RemoveTree(ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\KyEngineTest");
    DeleteFileA(desktopLink.c_str());
    // Plain text under the link's name: reading a valid link from this path afterwards proves that
    // the step replaced the file.
    WriteText(scratch / "target\\full.lnk", "not a link yet");

    std::string script = Script("links.xml",
        "<script product=\"Links\" installdir=\"target\">\n"
        "  <shortcut path=\"{installdir}\\full.lnk\" target=\"{installdir}\\Corvalene.exe\"\n"
        "            arguments=\"/lesson 3 &quot;{installdir}\\words.txt&quot;\" workdir=\"{installdir}\"\n"
        "            icon=\"{installdir}\\Corvalene.ico\" description=\"Word of the day {{today}\"/>\n"
        "  <shortcut path=\"{installdir}\\new\\folder\\bare.lnk\" target=\"{system}\\notepad.exe\"/>\n"
        "  <mkdir path=\"{commonappdata}\\KyEngineTest\"/>\n"
        "  <shortcut path=\"{commondesktop}\\KyEngineTest.lnk\" target=\"{commonappdata}\\KyEngineTest\"/>\n"
        "  <shortcut path=\"{CommonPrograms}\\KyEngineTest\\Deeper\\Plain.lnk\" target=\"{windows}\"/>\n"
        "</script>\n");
    RunResult r = host.Run(script);
    ASSERT_EQ(1, r.notices);
    EXPECT_EQ(0u, r.wParam);
    EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : r.boxes[0].text);

    const std::string target = scratch / "target";
    harness::ShellLinkRead full = harness::ReadShellLink(target + "\\full.lnk");
    ASSERT_TRUE(full.ok);
    EXPECT_EQ(target + "\\Corvalene.exe", full.target);
    // The XML entity &quot; becomes a quote and {installdir} is filled in within the arguments, so
    // a path containing spaces can be passed quoted.
    EXPECT_EQ("/lesson 3 \"" + target + "\\words.txt\"", full.arguments);
    EXPECT_EQ(target, full.workFolder);
    EXPECT_EQ(target + "\\Corvalene.ico", full.icon);
    // The icon attribute named a file and no index, which must give the first icon.
    EXPECT_EQ(0, full.iconIndex);
    EXPECT_EQ("Word of the day {today}", full.description);

    harness::ShellLinkRead bare = harness::ReadShellLink(target + "\\new\\folder\\bare.lnk");
    ASSERT_TRUE(bare.ok);
    EXPECT_EQ(ShellFolder(CSIDL_SYSTEM) + "\\notepad.exe", bare.target);
    EXPECT_EQ("", bare.arguments);
    EXPECT_EQ("", bare.description);

    EXPECT_TRUE(IsFolder(appData));
    // A link's target may be a folder. The mkdir step stands before this shortcut in the script,
    // so the folder exists when the link is written.
    EXPECT_EQ(appData, harness::ReadShellLink(desktopLink).target);
    // The script spells this place {CommonPrograms}, while another test uses {commonprograms}: the
    // case of a place's name does not matter.
    EXPECT_EQ(ShellFolder(CSIDL_WINDOWS), harness::ReadShellLink(menuLink).target);

    // Run again: every link is replaced in place, nothing else appears.
    r = host.Run(script);
    EXPECT_EQ(0u, r.wParam);
    // Cuts off the target folder and the backslash after it, leaving "Corvalene.exe" to compare.
    EXPECT_EQ("Corvalene.exe", harness::ReadShellLink(target + "\\full.lnk").target.substr(target.size() + 1));
    EXPECT_EQ("full.lnk new ", Joined(FolderNames(target)));

    // Neither TearDown nor the scratch folder covers these places, so the test removes them
    // itself.
    harness::RemoveTree(appData);
    harness::RemoveTree(ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\KyEngineTest");
    DeleteFileA(desktopLink.c_str());
}

// regset's type: the default and "string" write REG_SZ, "expandable"
// REG_EXPAND_SZ with its %variables% kept, "number" a REG_DWORD.
TEST_F(WorklaneRun, RegsetTypes)
{
    std::string script = Script("types.xml",
        "<script product=\"Types\" installdir=\"{programfiles}\\Corvalene\">\n"
        "  <regset key=\"HKLM\\SOFTWARE\\KyEngineTest\" name=\"Plain\" value=\"{installdir}\"/>\n"
        "  <regset key=\"HKLM\\SOFTWARE\\KyEngineTest\" name=\"Text\" value=\"1.0.0\" type=\"string\"/>\n"
        "  <regset key=\"HKLM\\SOFTWARE\\KyEngineTest\" name=\"Icon\" value=\"%SystemRoot%\\x.ico\" "
        "type=\"expandable\"/>\n"
        "  <regset key=\"HKLM\\SOFTWARE\\KyEngineTest\" name=\"Size\" value=\"600\" type=\"number\"/>\n"
        "  <regset key=\"HKLM\\SOFTWARE\\KyEngineTest\" name=\"Mask\" value=\"0xFFFFFFFE\" type=\"number\"/>\n"
        "  <regset key=\"HKLM\\SOFTWARE\\KyEngineTest\" value=\"0\" type=\"number\"/>\n"
        "</script>\n");
    RunResult r = host.Run(script);
    ASSERT_EQ(1, r.notices);
    EXPECT_EQ(0u, r.wParam);
    EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : r.boxes[0].text);

    // Holds the raw bytes as the registry stores them, so for text the terminating zero counts. A
    // null name means the key's default value.
    struct Case { const char* name; DWORD type; std::string bytes; };
    // Gives the number's bytes as they lie in memory, low byte first on Windows: 600, or 0x258,
    // becomes 58 02 00 00.
    auto dword = [](DWORD v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); };
    // The explicit lengths take in the literal's terminating zero: "1.0.0" has 5 characters, so 6
    // bytes, and "%SystemRoot%\x.ico" has 18, so 19. The Mask case shows that hexadecimal is read
    // and that numbers above the signed 32-bit range are kept whole.
    const Case cases[] = {
        {"Plain", REG_SZ, ProgramFilesFolder() + "\\Corvalene" + std::string(1, '\0')},
        {"Text", REG_SZ, std::string("1.0.0", 6)},
        {"Icon", REG_EXPAND_SZ, std::string("%SystemRoot%\\x.ico", 19)},
        {"Size", REG_DWORD, dword(600)},
        {"Mask", REG_DWORD, dword(0xFFFFFFFE)},
        {nullptr, REG_DWORD, dword(0)},
    };
    for (const Case& c : cases) {
        DWORD type = 0;
        std::string bytes;
        ASSERT_TRUE(harness::RegGetRaw(HKEY_LOCAL_MACHINE, kTestKey, c.name, type, bytes)) << (c.name ? c.name : "");
        EXPECT_EQ(c.type, type) << (c.name ? c.name : "(default)");
        EXPECT_EQ(c.bytes, bytes) << (c.name ? c.name : "(default)");
    }
}

// Without an installdir attribute the folder comes from the one an
// install recorded; a trailing backslash there is not doubled.
TEST_F(WorklaneRun, InstallFolderComesFromSetupPath)
{
    std::string recorded = scratch / "recorded";
    MakeFolders(recorded);
    struct Case { std::string setupPath; };
    // The same folder with and without a trailing backslash. Both rounds must lead to identical
    // results, so the checks below use the plain form for each.
    const Case cases[] = {{recorded}, {recorded + "\\"}};
    for (const Case& c : cases) {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kTamboril, 0, nullptr, 0, KEY_SET_VALUE,
                                                 nullptr, &key, nullptr));
        // The size of a REG_SZ value is given in bytes including the terminating zero, hence the +
        // 1.
        RegSetValueExA(key, "SetupPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.setupPath.c_str()),
                       static_cast<DWORD>(c.setupPath.size() + 1));
        RegCloseKey(key);
        // Removed so that the second round cannot pass on the folder made by the first.
        harness::RemoveTree(recorded + "\\made");

        std::string script = Script("repair.xml",
            "<script product=\"Recorded\">\n"
            "  <mkdir path=\"{installdir}\\made\"/>\n"
            "  <regset key=\"HKCU\\Software\\KyEngineTest\" name=\"Seen\" value=\"{installdir}\\x\"/>\n"
            "</script>\n");
        RunResult r = host.Run(script);
        ASSERT_EQ(1, r.notices) << c.setupPath;
        EXPECT_EQ(0u, r.wParam) << c.setupPath;
        EXPECT_TRUE(IsFolder(recorded + "\\made")) << c.setupPath;
        EXPECT_EQ(recorded + "\\x", ReadValue(HKEY_CURRENT_USER, "Software\\KyEngineTest", "Seen")) << c.setupPath;
    }
}

// Scripts that must be refused as a whole: the first step, which would
// create a marker folder, must not run.
TEST_F(WorklaneRun, BadScriptsStopBeforeAnyStep)
{
    harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kTamboril);
    const std::string marker = "<script product=\"Checked\">\n  <mkdir path=\"marker\"/>\n";
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> mentions;
        const char* caption = "Checked Setup";
    };
    const Case cases[] = {
        {"end tag does not match", marker + "  <copy from=\"a\" to=\"b\">\n</script>\n",
         {"not well-formed XML", "line 4"}},
        {"root never closed", marker + "  <delete path=\"a\"/>\n", {"ends before its closing </script>"}},
        {"not XML at all", "plain words\n", {"holds no <script> element"}, "Setup"},
        {"empty file", "", {"reading the script"}, "Setup"},
        {"a byte order mark alone", "\xEF\xBB\xBF", {"reading the script", "ends unexpectedly"}, "Setup"},
        {"a device's name", marker + "  <copy from=\"a\" to=\"{temp}\\nul.txt\"/>\n</script>\n",
         {"<copy> at line 3", "names a device", "To: {temp}\\nul.txt"}},
        {"out of a named place", marker + "  <delete path=\"{temp}\\..\\Desktop\"/>\n</script>\n",
         {"<delete> at line 3", "cannot climb out"}},
        {"unknown element", marker + "  <frobnicate path=\"a\"/>\n</script>\n",
         {"<frobnicate> at line 3", "not a step"}},
        {"unknown attribute", marker + "  <mkdir path=\"a\" mode=\"755\"/>\n</script>\n",
         {"<mkdir> at line 3", "'mode'"}},
        {"missing attribute", marker + "  <copy from=\"a\"/>\n</script>\n", {"<copy> at line 3", "'to'"}},
        {"several problems: the first is told",
         marker + "  <mkdir path=\"a\" mode=\"755\"/>\n  <frobnicate/>\n</script>\n", {"<mkdir> at line 3", "'mode'"}},
        {"attribute twice", marker + "  <delete path=\"a\" path=\"b\"/>\n</script>\n", {"given twice"}},
        {"absolute path", marker + "  <mkdir path=\"C:\\elsewhere\"/>\n</script>\n",
         {"relative to the script's folder", "C:\\elsewhere"}},
        {"unknown place", marker + "  <copy from=\"a\" to=\"{nowhere}\\b\"/>\n</script>\n",
         {"{nowhere}", "To: {nowhere}\\b"}},
        {"wildcard", marker + "  <delete path=\"*.txt\"/>\n</script>\n", {"'*'"}},
        {"foreign registry root", marker + "  <regdelete key=\"HKCR\\.corv\"/>\n</script>\n", {"HKLM\\ or HKCU\\"}},
        {"top-level key", marker + "  <regdelete key=\"HKLM\\SOFTWARE\"/>\n</script>\n", {"top-level key"}},
        {"system folder", marker + "  <delete path=\"{windows}\"/>\n</script>\n", {"does not delete"}},
        {"element inside a step", marker + "  <copy from=\"a\" to=\"b\"><mkdir path=\"c\"/></copy>\n</script>\n",
         {"<mkdir> at line 3", "inside <copy>"}},
        {"text in the script", marker + "  copy everything\n</script>\n", {"'copy everything'"}},
        {"wrong root", "<install product=\"X\">\n  <mkdir path=\"marker\"/>\n</install>\n",
         {"<install> at line 1", "root element must be <script>"}, "Setup"},
        {"no product", "<script>\n  <mkdir path=\"marker\"/>\n</script>\n", {"'product'"}, "Setup"},
        {"install folder not known", marker + "  <mkdir path=\"{installdir}\\x\"/>\n</script>\n",
         {"install folder is not known", "SetupPath"}},
        {"unknown value type", marker + "  <regset key=\"HKCU\\Software\\KyEngineTest\" value=\"1\" type=\"dword\"/>\n"
         "</script>\n", {"<regset> at line 3", "Type: dword", "string, expandable and number"}},
        {"number too big", marker + "  <regset key=\"HKCU\\Software\\KyEngineTest\" value=\"0x100000000\" "
         "type=\"number\"/>\n</script>\n", {"Value: 0x100000000", "does not fit in 32 bits"}},
        {"not a number", marker + "  <regset key=\"HKCU\\Software\\KyEngineTest\" value=\"{installdir}\" "
         "type=\"number\"/>\n</script>\n", {"is not a number"}},
        {"shortcut not a .lnk", marker + "  <shortcut path=\"Corvalene.exe\" target=\"a.exe\"/>\n</script>\n",
         {"<shortcut> at line 3", "ends in .lnk"}},
        {"shortcut without target", marker + "  <shortcut path=\"a.lnk\"/>\n</script>\n", {"'target'"}},
        {"shortcut to an absolute path", marker + "  <shortcut path=\"a.lnk\" target=\"C:\\a.exe\"/>\n</script>\n",
         {"Target: C:\\a.exe", "relative to the script's folder"}},
        {"shortcut arguments too long", marker + "  <shortcut path=\"a.lnk\" target=\"a.exe\" arguments=\"" +
         std::string(1024, 'a') + "\"/>\n</script>\n", {"Arguments holds more than 1023 characters"}},
        {"Start menu folder itself", marker + "  <delete path=\"{commonprograms}\"/>\n</script>\n",
         {"does not delete"}},
        {"shared data folder itself", marker + "  <delete path=\"{commonappdata}\\\"/>\n</script>\n",
         {"does not delete"}},
    };
    for (const Case& c : cases) {
        std::string script = Script("bad.xml", c.body);
        RunResult r = host.Run(script);
        ASSERT_EQ(1, r.notices) << c.what;
        EXPECT_NE(0u, r.wParam) << c.what;
        ASSERT_EQ(1u, r.boxes.size()) << c.what;
        const MessageBoxSeen& box = r.boxes[0];
        EXPECT_NE(std::string::npos, box.text.find("Script: " + script)) << c.what << "\n" << box.text;
        EXPECT_NE(std::string::npos, box.text.find("No step of the script was carried out")) << c.what;
        for (const std::string& m : c.mentions)
            EXPECT_NE(std::string::npos, box.text.find(m)) << c.what << ": no '" << m << "' in\n" << box.text;
        EXPECT_FALSE(harness::FileExists(scratch / "marker")) << c.what;
        EXPECT_EQ(c.caption, box.caption) << c.what;
    }
}

// The allow entries of a file's access list, as "SID:mask".
std::vector<std::string> GrantsOf(const std::string& path)
{
    std::vector<std::string> grants;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &sd) != ERROR_SUCCESS) {
        ADD_FAILURE() << "no access list for " << path;
        return grants;
    }
    for (WORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        char* sid = nullptr;
        if (GetAce(dacl, i, reinterpret_cast<void**>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            ConvertSidToStringSidA(&ace->SidStart, &sid)) {
            char mask[16];
            wsprintfA(mask, ":%lx", ace->Mask);
            grants.push_back(std::string(sid) + mask);
        }
        LocalFree(sid);
    }
    LocalFree(sd);
    return grants;
}

// What a script copies into the temporary folder gets rules for the
// administrators and the system alone from its creation on; a copy
// anywhere else keeps what its folder gives. Under Wine the rules show as
// the Unix mode: a file with them grants everyone else nothing, where a
// plain copy lets everyone read it (on Windows the owner and the list
// themselves are the administrators').
TEST_F(WorklaneRun, CopiesIntoTheTemporaryFolderAreForAdministratorsOnly)
{
    const std::string temp = TempFolder() + "\\ky-admin-copy";
    const std::string installed = ShellFolder(CSIDL_COMMON_APPDATA) + "\\ky-admin-install";
    harness::RemoveTree(temp);
    harness::RemoveTree(installed);
    WriteText(scratch / "payload.txt", "the product's own");
    WriteText(scratch / "big.bin", std::string(5 * 1024 * 1024, 'b'));
    std::string script = Script("admin.xml",
        "<script product=\"Admin\" installdir=\"{commonappdata}\\ky-admin-install\">\n"
        "  <copy from=\"payload.txt\" to=\"{temp}\\ky-admin-copy\\KyUnInstall.exe\"/>\n"
        "  <copy from=\"big.bin\" to=\"{temp}\\ky-admin-copy\\big.bin\"/>\n"
        "  <copy from=\"payload.txt\" to=\"{installdir}\\readme.txt\"/>\n"
        "</script>\n");
    RunResult r = host.Run(script);
    ASSERT_EQ(1, r.notices);
    EXPECT_EQ(0u, r.wParam) << (r.boxes.empty() ? "" : r.boxes[0].text);
    auto everyone = [](const std::vector<std::string>& grants) {
        return std::count_if(grants.begin(), grants.end(),
                             [](const std::string& g) { return g.rfind("S-1-1-0:", 0) == 0; });
    };
    for (const char* name : {"KyUnInstall.exe", "big.bin"}) {
        const std::vector<std::string> grants = GrantsOf(temp + "\\" + name);
        EXPECT_FALSE(grants.empty()) << name;
        EXPECT_EQ(0, everyone(grants)) << name << ": " << Joined(grants);
    }
    EXPECT_EQ("the product's own", ReadText(temp + "\\KyUnInstall.exe"));
    EXPECT_EQ(5u * 1024 * 1024, ReadText(temp + "\\big.bin").size());
    const std::vector<std::string> plain = GrantsOf(installed + "\\readme.txt");
    EXPECT_EQ(1, everyone(plain)) << Joined(plain);
    harness::RemoveTree(temp);
    harness::RemoveTree(installed);
}

TEST_F(WorklaneRun, MissingScriptIsReported)
{
    std::string script = scratch / "not-there.xml";
    RunResult r = host.Run(script);
    ASSERT_EQ(1, r.notices);
    EXPECT_NE(0u, r.wParam);
    ASSERT_EQ(1u, r.boxes.size());
    // No file means no product name, so the caption is the plain one.
    EXPECT_EQ("Setup", r.boxes[0].caption);
    EXPECT_NE(std::string::npos, r.boxes[0].text.find(script)) << r.boxes[0].text;
    EXPECT_NE(std::string::npos, r.boxes[0].text.find(SystemText(ERROR_FILE_NOT_FOUND))) << r.boxes[0].text;
}

// A step that fails stops the run there: the steps before it are undone,
// the ones after it never run, and the box names the step and the reason.
TEST_F(WorklaneRun, FailingStepStopsTheRun)
{
    struct Case {
        const char* what;
        std::string failing;  // the third line of the script
        // The Windows error whose system text the box must contain, or 0 where the engine gives a
        // reason of its own and there is no such text to look for.
        DWORD reason;
        std::vector<std::string> mentions;
    };
    std::string locked = scratch / "locked.txt";
    // The last case copies the folder merge over the scratch folder itself, where its locked.txt
    // meets the read-only one. The step names only the folders, so the box must add an "At:" line
    // with the file that stopped it.
    const Case cases[] = {
        {"copy onto a read-only file", "<copy from=\"new.txt\" to=\"locked.txt\"/>", ERROR_ACCESS_DENIED,
         {"From: " + (scratch / "new.txt"), "To: " + locked, "read-only"}},
        {"copy of a missing file", "<copy from=\"absent.txt\" to=\"copied.txt\"/>", ERROR_FILE_NOT_FOUND,
         {"From: " + (scratch / "absent.txt")}},
        {"folder where a file is", "<mkdir path=\"locked.txt\\sub\"/>", 0, {"a file of that name is in the way"}},
        {"shortcut in a folder where a file is", "<shortcut path=\"locked.txt\\a.lnk\" target=\"new.txt\"/>", 0,
         {"Path: " + (scratch / "locked.txt\\a.lnk"), "Target: " + (scratch / "new.txt"),
          "a file of that name is in the way"}},
        {"read-only shortcut", "<shortcut path=\"locked.lnk\" target=\"new.txt\"/>", ERROR_ACCESS_DENIED,
         {"read-only"}},
        {"folder merged over a read-only file", "<copy from=\"merge\" to=\".\"/>", ERROR_ACCESS_DENIED,
         {"At: " + locked, "read-only"}},
    };
    WriteText(scratch / "merge\\locked.txt", "new");
    for (const Case& c : cases) {
        // Each round starts without this folder, so finding it afterwards can only mean that the
        // round's first step was not undone.
        harness::RemoveTree(scratch / "before");
        WriteText(scratch / "new.txt", "new");
        // The previous round left the file read-only, and writing to it would fail, so the
        // attribute comes off before the write and goes back on after it. In the first round there
        // is no file yet and the call merely fails.
        SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteText(locked, "old");
        SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_READONLY);
        SetFileAttributesA((scratch / "locked.lnk").c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteText(scratch / "locked.lnk", "old");
        SetFileAttributesA((scratch / "locked.lnk").c_str(), FILE_ATTRIBUTE_READONLY);
        std::string script = Script("fails.xml",
            "<script product=\"Failing\">\n"
            "  <mkdir path=\"before\"/>\n"
            "  " + c.failing + "\n"
            "  <mkdir path=\"after\"/>\n"
            "</script>\n");
        RunResult r = host.Run(script);
        ASSERT_EQ(1, r.notices) << c.what;
        EXPECT_NE(0u, r.wParam) << c.what;
        ASSERT_EQ(1u, r.boxes.size()) << c.what;
        const MessageBoxSeen& box = r.boxes[0];
        EXPECT_EQ("Failing Setup", box.caption);
        EXPECT_NE(std::string::npos, box.text.find("at line 3")) << box.text;
        EXPECT_NE(std::string::npos, box.text.find("changes the setup had made were undone")) << box.text;
        if (c.reason) {
            EXPECT_NE(std::string::npos, box.text.find(SystemText(c.reason))) << c.what << "\n" << box.text;
        }
        for (const std::string& m : c.mentions)
            EXPECT_NE(std::string::npos, box.text.find(m)) << c.what << ": no '" << m << "' in\n" << box.text;
        EXPECT_FALSE(harness::FileExists(scratch / "before")) << c.what;
        EXPECT_FALSE(harness::FileExists(scratch / "after")) << c.what;
        // The files in the way must keep their old contents, so a failed step may not leave a
        // destination emptied or half replaced.
        EXPECT_EQ("old", ReadText(locked)) << c.what;
        EXPECT_EQ("old", ReadText(scratch / "locked.lnk")) << c.what;
    }
    // The last round leaves both files read-only, a state in which DeleteFile refuses them, so the
    // attribute is taken off before the scratch folder is cleared away.
    SetFileAttributesA(locked.c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesA((scratch / "locked.lnk").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace enginetest
