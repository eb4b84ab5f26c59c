// The script rules as plain functions: named places, path resolution,
// the folders a delete may not touch, registry keys and the wording of a
// failure.
#include "engine/ScriptRules.h"

#include <gtest/gtest.h>

namespace worklane {
namespace {

Places SamplePlaces()
{
    Places p;
    p.installDir = "C:\\Program Files\\Corvalene";
    p.programFiles = "C:\\Program Files";
    p.windows = "C:\\windows";
    p.system = "C:\\windows\\system32";
    p.temp = "C:\\users\\root\\Temp";
    p.commonPrograms = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
    p.commonDesktop = "C:\\users\\Public\\Desktop";
    p.commonAppData = "C:\\ProgramData";
    return p;
}

// A place's name matches in any case and may stand anywhere in the text, more than once. A doubled
// opening brace gives one literal brace, and a closing brace on its own is plain text. An unknown,
// unclosed or empty name is refused.
TEST(WorklaneRules, ExpandPlaces)
{
    struct Case { const char* text; bool ok; const char* out; };
    const Case cases[] = {
        {"1.0.0", true, "1.0.0"},
        {"{installdir}", true, "C:\\Program Files\\Corvalene"},
        {"{InstallDir}\\x", true, "C:\\Program Files\\Corvalene\\x"},
        {"{temp}|{system}", true, "C:\\users\\root\\Temp|C:\\windows\\system32"},
        {"{{6B29FC40}", true, "{6B29FC40}"},
        {"{CommonPrograms}\\Corvalene.lnk", true,
         "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Corvalene.lnk"},
        {"{commondesktop}|{commonappdata}", true, "C:\\users\\Public\\Desktop|C:\\ProgramData"},
        {"a}b", true, "a}b"},
        {"", true, ""},
        {"{nowhere}", false, nullptr},
        {"{installdir", false, nullptr},
        {"{}", false, nullptr},
    };
    for (const Case& c : cases) {
        // Fresh strings for each case, so that a message left by an earlier one cannot pass for
        // this one's.
        std::string out, problem;
        EXPECT_EQ(c.ok, ExpandPlaces(c.text, SamplePlaces(), out, problem)) << c.text;
        // A refused case has a null out, which must not be compared with a std::string.
        if (c.ok) {
            EXPECT_EQ(c.out, out) << c.text;
        } else {
            EXPECT_FALSE(problem.empty()) << c.text;
        }
    }
}

// An empty install folder is an error only for text that names it. The message is then the one
// stored in the Places, and ResolvePath hands it on unchanged.
TEST(WorklaneRules, UnknownInstallFolderSaysWhy)
{
    Places p = SamplePlaces();
    p.installDir.clear();
    p.installDirProblem = "no SetupPath";
    std::string out, problem;
    EXPECT_FALSE(ExpandPlaces("{installdir}\\x", p, out, problem));
    EXPECT_EQ("no SetupPath", problem);
    EXPECT_FALSE(ResolvePath("{installdir}\\x", "C:\\dist", p, out, problem));
    EXPECT_EQ("no SetupPath", problem);
    // The install folder is still unknown here, but this path does not need it.
    EXPECT_TRUE(ResolvePath("{programfiles}\\x", "C:\\dist", p, out, problem));
}

TEST(WorklaneRules, ResolvePath)
{
    struct Case { const char* text; const char* out; };  // out null: refused
    const Case cases[] = {
        {"product\\readme.txt", "C:\\dist\\product\\readme.txt"},
        {"product/words.txt", "C:\\dist\\product\\words.txt"},
        {"..\\elsewhere", "C:\\elsewhere"},
        {"..\\..\\..\\up", "C:\\up"},
        {".", "C:\\dist"},
        {"sub\\", "C:\\dist\\sub"},
        {"{installdir}", "C:\\Program Files\\Corvalene"},
        {"{installdir}\\", "C:\\Program Files\\Corvalene"},
        {"{installdir}\\a\\.\\b", "C:\\Program Files\\Corvalene\\a\\b"},
        {"{installdir}/b", "C:\\Program Files\\Corvalene\\b"},
        {"{programfiles}\\Corvalene\\readme.txt", "C:\\Program Files\\Corvalene\\readme.txt"},
        {"{{literal}", "C:\\dist\\{literal}"},
        {"a{{b}", "C:\\dist\\a{b}"},
        {"", nullptr},
        {"{installdir}x", nullptr},
        {"C:\\absolute", nullptr},
        {"c:relative-to-drive", nullptr},
        {"\\rooted", nullptr},
        {"/rooted", nullptr},
        {"\\\\server\\share", nullptr},
        {"a\\{installdir}", nullptr},
        {"{nowhere}\\x", nullptr},
        {"*.txt", nullptr},
        {"a?b", nullptr},
        {"a|b", nullptr},
        {"a<b", nullptr},
        {"a\"b", nullptr},
        {"file.txt:stream", nullptr},
        {"tab\there", nullptr},
    };
    for (const Case& c : cases) {
        std::string out, problem;
        bool ok = ResolvePath(c.text, "C:\\dist", SamplePlaces(), out, problem);
        EXPECT_EQ(c.out != nullptr, ok) << c.text << " -> " << out << problem;
        if (c.out) {
            EXPECT_EQ(c.out, out) << c.text;
        } else {
            EXPECT_FALSE(problem.empty()) << c.text;
        }
    }
}

// What a path names must be an ordinary file or folder under its place:
// no device, in any spelling the system still takes for one, no climbing
// out of a named place, no system path form.
TEST(WorklaneRules, PathsNameOrdinaryFilesUnderTheirPlace)
{
    struct Case { const char* text; const char* out; };  // out null: refused
    const Case cases[] = {
        {"{installdir}\\NUL", nullptr},
        {"{installdir}\\con", nullptr},
        {"{installdir}\\COM1", nullptr},
        {"{installdir}\\lpt9.log", nullptr},
        {"{installdir}\\aux.txt", nullptr},
        {"{installdir}\\Nul.tar.gz", nullptr},
        {"{installdir}\\nul.", nullptr},
        {"{installdir}\\nul. . ", nullptr},
        {"{installdir}\\nul .txt", nullptr},
        {"{installdir}\\prn\\readme.txt", nullptr},
        {"{installdir}\\CONOUT$", nullptr},
        {"{installdir}\\com\xb9", nullptr},
        {"{temp}/Conin$.dat", nullptr},
        {"product\\aux", nullptr},
        {"{installdir}\\..", nullptr},
        {"{installdir}\\..\\Corvalene\\x", nullptr},
        {"{installdir}\\a\\..\\b", nullptr},
        {"{installdir}/../x", nullptr},
        {"{installdir}\\. .\\x", nullptr},
        {"{installdir}\\...\\x", nullptr},
        {"{installdir}\\\\\\.\\nul", nullptr},
        // Names that only look like devices are files.
        {"{installdir}\\COM10", "C:\\Program Files\\Corvalene\\COM10"},
        {"{installdir}\\nuls.txt", "C:\\Program Files\\Corvalene\\nuls.txt"},
        {"{installdir}\\con-fig\\lpt", "C:\\Program Files\\Corvalene\\con-fig\\lpt"},
        {"{installdir}\\readme.nul", "C:\\Program Files\\Corvalene\\readme.nul"},
        {"{installdir}\\a..b", "C:\\Program Files\\Corvalene\\a..b"},
        // Relative to the script's folder, ".." still climbs (sources
        // beside the distribution folder).
        {"..\\shared\\words.txt", "C:\\shared\\words.txt"},
    };
    for (const Case& c : cases) {
        std::string out, problem;
        bool ok = ResolvePath(c.text, "C:\\dist", SamplePlaces(), out, problem);
        EXPECT_EQ(c.out != nullptr, ok) << c.text << " -> " << out << problem;
        if (c.out)
            EXPECT_EQ(c.out, out) << c.text;
        else
            EXPECT_FALSE(problem.empty()) << c.text;
    }

    // A place that is itself in a system form, as a registry value could
    // give it, is refused as the install folder.
    for (const char* folder : {"\\\\?\\C:\\Corvalene", "\\\\.\\C:\\Corvalene", "C:\\Corvalene\\NUL"}) {
        std::string out, problem;
        EXPECT_FALSE(AbsoluteFolder(folder, out, problem)) << folder << " -> " << out;
    }
    std::string out, problem;
    EXPECT_TRUE(AbsoluteFolder("C:\\Corvalene", out, problem)) << problem;
}

// The limit applies to the finished path with the base folder in front, not to the text in the
// script.
TEST(WorklaneRules, PathLongerThanMaxPathIsRefused)
{
    std::string out, problem;
    // The text is 120 + 1 + 140 = 261 characters, 269 with the base, though neither name alone is
    // too long.
    EXPECT_FALSE(ResolvePath(std::string(120, 'n') + "\\" + std::string(140, 'n'), "C:\\dist", SamplePlaces(), out,
                             problem));
    EXPECT_NE(std::string::npos, problem.find("longer than 259")) << problem;
    // The base and its separator add 8 characters: 250 give 258, 251 give 259, and 252 give 260,
    // one too many.
    EXPECT_TRUE(ResolvePath(std::string(MAX_PATH - 10, 'n'), "C:\\dist", SamplePlaces(), out, problem)) << problem;
    EXPECT_TRUE(ResolvePath(std::string(MAX_PATH - 9, 'n'), "C:\\dist", SamplePlaces(), out, problem)) << problem;
    // MAX_PATH counts the terminating zero, so the longest accepted path has 259 characters.
    EXPECT_EQ(MAX_PATH - 1u, out.size());
    EXPECT_FALSE(ResolvePath(std::string(MAX_PATH - 8, 'n'), "C:\\dist", SamplePlaces(), out, problem));
}

TEST(WorklaneRules, ProtectedFolders)
{
    struct Case { const char* path; bool protectedFolder; };
    const Case cases[] = {
        {"C:\\", true},
        {"D:\\", true},
        {"\\\\server\\share", true},
        {"C:\\windows", true},
        {"C:\\WINDOWS\\system32", true},
        {"C:\\users", true},
        {"C:\\Program Files", true},
        {"C:\\Program Files\\Corvalene", false},
        {"C:\\users\\root\\Temp\\setup-scratch", false},
        {"C:\\windowsold", false},
        {"\\\\server\\share\\folder", false},
        {"C:\\ProgramData", true},
        {"C:\\ProgramData\\Microsoft\\Windows", true},
        {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", true},
        {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Corvalene", false},
        {"C:\\ProgramData\\Corvalene", false},
        {"C:\\users\\Public", true},
        {"C:\\users\\Public\\Desktop\\Corvalene.lnk", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.protectedFolder, IsProtectedFolder(c.path, SamplePlaces())) << c.path;
}

// Containment is decided at a separator, so C:\ab is not inside C:\a although the text begins
// alike. Case is ignored, a folder counts as inside itself, and an empty folder contains nothing.
TEST(WorklaneRules, SameOrInsideAndFolderOf)
{
    struct Inside { const char* path; const char* folder; bool inside; };
    const Inside inside[] = {
        {"C:\\a", "C:\\a", true},
        {"C:\\A\\b", "C:\\a", true},
        {"C:\\ab", "C:\\a", false},
        {"C:\\a", "C:\\a\\b", false},
        {"C:\\a", "C:\\", true},
        {"C:\\a", "", false},
    };
    for (const Inside& c : inside)
        EXPECT_EQ(c.inside, IsSameOrInside(c.path, c.folder)) << c.path << " in " << c.folder;

    // A drive's root keeps its backslash, since C: alone would mean the current folder on that
    // drive. A root is its own folder, and a bare file name gives an empty string.
    struct Folder { const char* path; const char* folder; };
    const Folder folders[] = {
        {"C:\\dist\\Install.xml", "C:\\dist"},
        {"C:\\Install.xml", "C:\\"},
        {"C:\\", "C:\\"},
        {"\\\\server\\share\\x.xml", "\\\\server\\share"},
        {"Install.xml", ""},
    };
    for (const Folder& c : folders)
        EXPECT_EQ(c.folder, FolderOf(c.path)) << c.path;
}

// Only a full drive or share path is accepted, and a trailing backslash is dropped. C:Corvalene is
// refused because its meaning depends on the current folder of drive C.
TEST(WorklaneRules, AbsoluteFolderFromTheRegistry)
{
    struct Case { const char* text; const char* out; };
    const Case cases[] = {
        {"C:\\Program Files\\Corvalene", "C:\\Program Files\\Corvalene"},
        {"C:\\Program Files\\Corvalene\\", "C:\\Program Files\\Corvalene"},
        {"\\\\server\\share\\Corvalene", "\\\\server\\share\\Corvalene"},
        {"Corvalene", nullptr},
        {"C:Corvalene", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::string out, problem;
        EXPECT_EQ(c.out != nullptr, AbsoluteFolder(c.text, out, problem)) << c.text;
        if (c.out) {
            EXPECT_EQ(c.out, out);
        }
    }
}

// The two accepted roots may be written short or long, the short form shown here in lower case
// too. The depth counts the names below the root, so SOFTWARE\a\b has depth 3, and braces are
// ordinary characters in a name. A root alone is refused, as are an empty name between or after
// separators and any other root tried here.
TEST(WorklaneRules, ParseRegKey)
{
    struct Case { const char* text; HKEY root; const char* subkey; int depth; };  // root null: refused
    const Case cases[] = {
        {"HKLM\\SOFTWARE\\tamboril", HKEY_LOCAL_MACHINE, "SOFTWARE\\tamboril", 2},
        {"hkcu\\Software", HKEY_CURRENT_USER, "Software", 1},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\a\\b", HKEY_LOCAL_MACHINE, "SOFTWARE\\a\\b", 3},
        {"HKEY_CURRENT_USER\\Software\\{6B29FC40}", HKEY_CURRENT_USER, "Software\\{6B29FC40}", 2},
        {"HKCR\\.corv", nullptr, nullptr, 0},
        {"HKU\\.DEFAULT\\x", nullptr, nullptr, 0},
        {"HKLM", nullptr, nullptr, 0},
        {"HKLM\\", nullptr, nullptr, 0},
        {"HKLM\\SOFTWARE\\", nullptr, nullptr, 0},
        {"HKLM\\\\SOFTWARE", nullptr, nullptr, 0},
        {"SOFTWARE\\tamboril", nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        RegKey key;
        std::string problem;
        EXPECT_EQ(c.root != nullptr, ParseRegKey(c.text, key, problem)) << c.text;
        // Nothing is promised about the key after a refusal, so there is nothing more to compare.
        if (!c.root)
            continue;
        EXPECT_EQ(c.root, key.root) << c.text;
        EXPECT_EQ(c.subkey, key.subkey) << c.text;
        EXPECT_EQ(c.depth, key.depth) << c.text;
    }
    RegKey key;
    std::string problem;
    // A registry key name may have up to 255 characters; the root and its separator do not count
    // towards that.
    EXPECT_TRUE(ParseRegKey("HKLM\\" + std::string(255, 'k'), key, problem));
    EXPECT_FALSE(ParseRegKey("HKLM\\" + std::string(256, 'k'), key, problem));
}

// The three words must match exactly, in lower case and without spaces, unlike the names of places
// and registry roots. The table can use 0 for a refusal because none of the accepted types has
// that value.
TEST(WorklaneRules, ValueTypes)
{
    struct Case { const char* text; DWORD type; };  // type 0: refused
    const Case cases[] = {
        {"string", REG_SZ}, {"expandable", REG_EXPAND_SZ}, {"number", REG_DWORD},
        {"", 0}, {"String", 0}, {"dword", 0}, {"REG_SZ", 0}, {"number ", 0},
    };
    for (const Case& c : cases) {
        DWORD type = 0;
        std::string problem;
        EXPECT_EQ(c.type != 0, ParseValueType(c.text, type, problem)) << c.text;
        if (c.type) {
            EXPECT_EQ(c.type, type) << c.text;
        } else {
            // The message has to name the accepted words, so that the script's writer can correct
            // it from the message alone.
            EXPECT_NE(std::string::npos, problem.find("string, expandable and number")) << c.text;
        }
    }
}

// Unsigned 32-bit values, decimal or hexadecimal after 0x or 0X. Leading zeros do not mean octal,
// so 007 is 7. The limit is on the value, not the number of digits: 0x00000000FFFFFFFF is
// accepted, while 4294967296, one more than the largest DWORD, is refused and not wrapped to 0.
// Signs, spaces and trailing characters are refused.
TEST(WorklaneRules, Numbers)
{
    struct Case { const char* text; bool ok; DWORD value; };
    const Case cases[] = {
        {"0", true, 0},
        {"1", true, 1},
        {"600", true, 600},
        {"007", true, 7},
        {"4294967295", true, 0xFFFFFFFF},
        {"0x0", true, 0},
        {"0x1F", true, 0x1F},
        {"0XfF", true, 0xFF},
        {"0xFFFFFFFF", true, 0xFFFFFFFF},
        {"0x00000000FFFFFFFF", true, 0xFFFFFFFF},
        {"4294967296", false, 0},
        {"99999999999999999999999", false, 0},
        {"0x100000000", false, 0},
        {"", false, 0},
        {"0x", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1F", false, 0},
        {"0x1G", false, 0},
        {"1.5", false, 0},
        {"{installdir}", false, 0},
    };
    for (const Case& c : cases) {
        // No case expects 12345, so a call that reports success without storing a value is
        // noticed.
        DWORD value = 12345;
        std::string problem;
        EXPECT_EQ(c.ok, ParseNumber(c.text, value, problem)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.value, value) << c.text;
        } else {
            // The message must quote the offending text.
            EXPECT_NE(std::string::npos, problem.find(c.text)) << c.text << ": " << problem;
        }
    }
}

// Just the last part of the path is judged: it must end in .lnk, in any case, with at least one
// character before it. A folder named links.lnk does not make the file inside it a link.
TEST(WorklaneRules, LinkNames)
{
    struct Case { const char* path; bool link; };
    const Case cases[] = {
        {"C:\\Start Menu\\Corvalene.lnk", true},
        {"C:\\Start Menu\\Corvalene.LNK", true},
        {"C:\\Start Menu\\a.lnk", true},
        {"C:\\Start Menu\\.lnk", false},
        {"C:\\Start Menu\\Corvalene", false},
        {"C:\\Start Menu\\Corvalene.lnk.txt", false},
        {"C:\\Start Menu\\Corvalene.exe", false},
        {"C:\\links.lnk\\Corvalene", false},
        {"C:\\a.lnk", true},
        {"C:\\.lnk", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.link, IsLinkName(c.path)) << c.path;
}

// One Failure is changed step by step: first everything was undone, then two things were not, and
// last no step had run at all.
TEST(WorklaneRules, FailureWording)
{
    Failure f;
    f.step = StepName("copy", 7);
    f.details = {{"From", "C:\\dist\\a.txt"}, {"To", "C:\\dest\\a.txt"}};
    // ERROR_ACCESS_DENIED is 5, which is the number looked for in the text below.
    f.reason = SystemReason(ERROR_ACCESS_DENIED);
    f.beforeAnyStep = false;
    std::string text = FailureText("C:\\dist\\Install.xml", f);
    // Fragments and not whole lines, because the system's own wording of the error stands between
    // the last ones and can differ.
    const char* inOrder[] = {"Script: C:\\dist\\Install.xml", "Step: <copy> at line 7", "From: C:\\dist\\a.txt",
                             "To: C:\\dest\\a.txt", "Reason: ", "(error 5)", "changes the setup had made were undone."};
    size_t at = 0;
    for (const char* piece : inOrder) {
        // Each search starts where the previous piece was found, so the pieces must appear in this
        // order and not merely somewhere.
        size_t found = text.find(piece, at);
        // This stops the test, since going on from npos would make every later position
        // meaningless.
        ASSERT_NE(std::string::npos, found) << "'" << piece << "' after " << at << " in\n" << text;
        at = found;
    }
    // With anything listed here the closing sentence changes, and each entry gets a line of its
    // own with a dash.
    f.notUndone = {"the folder C:\\dest, which holds files of the user's", "C:\\dest\\a.txt: its saved copy is gone"};
    text = FailureText("C:\\dist\\Install.xml", f);
    EXPECT_NE(std::string::npos, text.find("undone, except these:\n- the folder C:\\dest, which holds files of "
                                           "the user's\n- C:\\dest\\a.txt: its saved copy is gone"))
        << text;
    // The list of things not undone is still filled here, yet the text must say that nothing was
    // carried out.
    f.beforeAnyStep = true;
    EXPECT_NE(std::string::npos, FailureText("x", f).find("No step of the script was carried out"));

    EXPECT_EQ("<mkdir>", StepName("mkdir", 0));
    EXPECT_EQ("Corvalene Setup", FailureCaption("Corvalene"));
    // Without a product name the caption is the bare word, with no space in front.
    EXPECT_EQ("Setup", FailureCaption(""));
}

// The system's message text varies, so mostly the parts added around it are checked.
TEST(WorklaneRules, Reasons)
{
    std::string denied = SystemReason(ERROR_ACCESS_DENIED);
    // Longer than the suffix alone means that some words stand before the number.
    EXPECT_GT(denied.size(), std::string(" (error 5)").size());
    EXPECT_EQ(" (error 5)", denied.substr(denied.size() - 10));
    // System messages usually end in a line break, which would split the reason within the failure
    // text.
    EXPECT_EQ(std::string::npos, denied.find('\n'));
    // An HRESULT that wraps a Win32 code must read the same as the code itself.
    EXPECT_EQ(SystemReason(ERROR_FILE_NOT_FOUND), HResultReason(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)));
    std::string match = HResultReason(static_cast<HRESULT>(0xC00CEE3B));
    // This code has a wording of its own beside the number; the next one has none and is reported
    // by number alone.
    EXPECT_NE(std::string::npos, match.find("end tag")) << match;
    EXPECT_NE(std::string::npos, match.find("0xC00CEE3B")) << match;
    EXPECT_EQ("XML reader error 0xC00CEEFF", HResultReason(static_cast<HRESULT>(0xC00CEEFF)));
    // The number is printed unsigned, as 4294967295 and not as -1.
    EXPECT_EQ("System error. (error 4294967295)", SystemReason(0xFFFFFFFF));
}

}  // namespace
}  // namespace worklane
