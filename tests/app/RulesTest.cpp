/*
 * Checks the small decisions behind installing and removing: version order, the paths and command
 * line used for the removal, the verdict on an uninstaller copy, and text read from the registry.
 * Where a rule has many cases, a test lists inputs with the expected answers, loops over them and
 * prints the input or label of a row that fails. The registry test alone sets up machine state: it
 * writes under HKEY_LOCAL_MACHINE, so the process needs the right to do that, and it deletes its
 * keys before and after.
 */
#include "app/CompareVersions.h"
#include "app/ExitRules.h"
#include "app/RegistryRead.h"
#include "tests/harness/Harness.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

// The registry key of these tests: not the product's own.
constexpr const char* kKey = "SOFTWARE\\kytest\\registry";

TEST(CompareVersions, AgainstTheBuiltInVersion)
{
    struct Case { const char* installed; BOOL newer; };
    // Leading blanks must not count: if they were kept, "  1" would rank below "1" and that row
    // would turn TRUE. Blanks alone act like an empty version, which the built-in one outranks.
    // "10.0.0" does not count as older, because "1" is the start of "10" and ranks below it.
    const Case cases[] = {
        {"", TRUE},        {"0.9", TRUE},     {"1.0", TRUE},       {"01.0.0", TRUE},
        {"1.0.0", FALSE},  {"  1.0.0", FALSE}, {"1.0.0 ", FALSE},  {"1.0.1", FALSE},
        {"1.0.0.1", FALSE}, {"2.0", FALSE},   {"10.0.0", FALSE},   {"   ", TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.newer, CompareVersions("1.0.0", c.installed)) << "installed '" << c.installed << "'";
}

TEST(CompareVersions, TokensCompareAsText)
{
    struct Case { const char* newer; const char* older; BOOL result; };
    // The first token that differs decides; if one version runs out of tokens first, the longer
    // one ranks higher. Empty tokens keep their place: in "1..2" the second token is empty and
    // ranks below "0". If it were skipped, "2" would meet "0" and the answer would be TRUE. Equal
    // versions give FALSE.
    const Case cases[] = {
        {"9", "10", TRUE},     // text: "9" ranks above "10"
        {"10", "9", FALSE},
        {"1", "01", TRUE},     // "01" ranks below "1"
        {"1.0.0", "1.0", TRUE},
        {"1.0", "1.0.0", FALSE},
        {"1..2", "1.0.2", FALSE},
        {"1.b", "1.a", TRUE},
        {"1.A", "1.a", FALSE},
        {"", "", FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, CompareVersions(c.newer, c.older)) << c.newer << " vs " << c.older;
}

TEST(ExitRules, FontsFolder)
{
    struct Case { const char* system; const char* fonts; };
    // The input ends with a backslash, the result does not. The last folder is replaced whatever
    // its case, and the part before it keeps its own spelling.
    const Case cases[] = {
        {"C:\\WINDOWS\\system32\\", "C:\\WINDOWS\\fonts"},
        {"C:\\WINNT\\System32\\", "C:\\WINNT\\fonts"},
        {"C:\\windows\\system32\\", "C:\\windows\\fonts"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.fonts, FontsFolderOf(c.system)) << c.system;
}

TEST(ExitRules, UninstallerParameters)
{
    EXPECT_STREQ("D:\\Setup", WithoutTrailingBackslashes("D:\\Setup\\"));
    // A drive root is no exception: it loses its backslash too and becomes the bare drive.
    EXPECT_STREQ("E:", WithoutTrailingBackslashes("E:\\"));
    // All backslashes at the end go, not just one. The blank inside the path stays, and no quotes
    // are added.
    EXPECT_STREQ("D:\\Program Files", WithoutTrailingBackslashes("D:\\Program Files\\\\"));
}

TEST(ExitRules, RemovalCommandLine)
{
    struct Case { RemoverForm form; const char* dir; const char* program; const char* line; };
    // CurrentDir names the library bare and leaves dir out of the line; ModuleDir puts dir in
    // front of it, inside quotes. dir must already end with a backslash, because none is added,
    // which is why the drive root works like any other folder. The program path comes last and
    // unquoted in both forms, even with a blank in it.
    const Case cases[] = {
        {RemoverForm::CurrentDir, "D:\\Setup\\", "D:\\Setup\\Setup.exe",
         "C:\\WINDOWS\\rundll32.exe sweepkit.dll,_Sweepkit@16 D:\\Setup\\Setup.exe"},
        {RemoverForm::ModuleDir, "D:\\Setup\\", "D:\\Setup\\Setup.exe",
         "C:\\WINDOWS\\rundll32.exe \"D:\\Setup\\sweepkit.dll\",_Sweepkit@16 D:\\Setup\\Setup.exe"},
        {RemoverForm::ModuleDir, "E:\\", "E:\\Setup.exe",
         "C:\\WINDOWS\\rundll32.exe \"E:\\sweepkit.dll\",_Sweepkit@16 E:\\Setup.exe"},
        {RemoverForm::CurrentDir, "D:\\Program Files\\", "D:\\Program Files\\Setup.exe",
         "C:\\WINDOWS\\rundll32.exe sweepkit.dll,_Sweepkit@16 D:\\Program Files\\Setup.exe"},
    };
    for (const Case& c : cases) {
        char buf[780];
        // ASSERT ends the test on a refusal, since buf then holds no line to compare.
        ASSERT_TRUE(BuildRemovalCommand(buf, sizeof buf, "C:\\WINDOWS\\rundll32.exe", c.form, c.dir, c.program));
        EXPECT_STREQ(c.line, buf);
    }
}

// A line that does not fit is refused whole; nothing lands past the buffer.
TEST(ExitRules, RemovalCommandLineNeverOverruns)
{
    const char* runner = "C:\\WINDOWS\\rundll32.exe";
    std::string dir = "C:\\" + std::string(300, 'd') + "\\";
    // dir has 304 characters and program 508, so the whole line would take 864 and a zero: more
    // than the 780 bytes offered, and more than buf itself.
    std::string program = dir + std::string(200, 'p') + ".exe";
    char buf[800];
    // The call is told of 780 bytes while buf has 800, so the last 20 keep their X unless
    // something writes past the stated size.
    memset(buf, 'X', sizeof buf);
    EXPECT_FALSE(BuildRemovalCommand(buf, 780, runner, RemoverForm::ModuleDir, dir.c_str(), program.c_str()));
    // A refusal leaves an empty string, so a caller that reads the buffer anyway finds no half
    // command.
    EXPECT_EQ('\0', buf[0]);
    for (size_t i = 780; i < sizeof buf; ++i)
        ASSERT_EQ('X', buf[i]) << "byte " << i << " written";

    // Exactly full: the line and its zero take all 780 bytes.
    std::string fits = std::string(runner) + " sweepkit.dll,_Sweepkit@16 ";
    // The fixed part takes 50 characters; the program path adds 3 for the root and 726 letters,
    // which makes 779.
    std::string longProgram = "C:\\" + std::string(779 - fits.size() - 3, 'q');
    EXPECT_TRUE(BuildRemovalCommand(buf, 780, runner, RemoverForm::CurrentDir, "C:\\", longProgram.c_str()));
    EXPECT_EQ(779u, strlen(buf));
    // One letter more needs 781 bytes with the zero and is refused.
    EXPECT_FALSE(BuildRemovalCommand(buf, 780, runner, RemoverForm::CurrentDir, "C:\\", (longProgram + "q").c_str()));
    // The form None builds no line, however short the paths are.
    EXPECT_FALSE(BuildRemovalCommand(buf, 780, runner, RemoverForm::None, "C:\\", "C:\\a.exe"));
}

// What the exit sequence removes, over the script's path and the answer
// GetModuleFileNameA gives for the program's path in its 260-byte buffer.
// A name that fits comes back with its length on both platforms; a cut one
// with the buffer's size (Windows: cut to 259 characters and a zero; Wine:
// 260 characters, no zero). A path of 259 characters fits.
TEST(ExitRules, RemovalPlanOverThePathLengths)
{
    struct Case {
        size_t script; bool found; DWORD answer; bool removeEngine; bool programWhole; const char* what;
    };
    // The two answers are independent. removeEngine needs a script path below 260 characters and a
    // search that found nothing; from 260 on, found = false proves nothing, so the engine stays.
    // programWhole needs an answer from 1 to 259. A cut program path does not hold back the
    // engine's removal.
    const Case cases[] = {
        {30, false, 24, true, true, "short paths, script gone"},
        {30, true, 24, false, true, "script there: nothing removed"},
        {259, false, 255, true, true, "script path of 259 characters, searched and gone"},
        {260, false, 256, false, true, "script path of 260: cannot be searched, counts as present"},
        {261, false, 257, false, true, "script path of 261 (program folder of 248)"},
        {30, false, 258, true, true, "program path of 258"},
        {30, false, 259, true, true, "program path of 259: fits with its zero"},
        {30, false, 260, true, false, "program path of 260 or more: cut to the buffer"},
        {30, false, 0, true, false, "the call failed"},
    };
    for (const Case& c : cases) {
        const RemovalPlan plan = PlanRemoval(RemovalFacts{c.script, c.found, c.answer});
        EXPECT_EQ(c.removeEngine, plan.removeEngine) << c.what;
        EXPECT_EQ(c.programWhole, plan.programPathWhole) << c.what;
    }
}

// Only a regular file with one name, that only the administrators could
// have written, is started; everything else found there is refused with a
// reason, and an empty place needs no word.
TEST(ExitRules, UninstallerCopyIsStartedOnlyWhenItIsTheProducts)
{
    const DWORD plain = FILE_ATTRIBUTE_ARCHIVE;
    struct Case {
        const char* what;
        UninstallerFacts facts;
        bool start;
        bool refused;
    };
    // Four of the refused rows differ from the product's own copy in a single fact, which shows
    // that this fact alone is enough to refuse: who may write it, the directory attribute, the
    // reparse point, the second name. The read-only row shows that the archive attribute is not
    // required.
    const Case cases[] = {
        {"nothing there", {false, false, false, 0, 0, false}, false, false},
        {"the product's own copy", {true, true, false, plain, 1, true}, true, false},
        {"a read-only copy of its own", {true, true, false, FILE_ATTRIBUTE_READONLY, 1, true}, true, false},
        {"others may change it", {true, true, false, plain, 1, false}, false, true},
        {"a folder of that name", {true, false, true, 0, 0, false}, false, true},
        {"a folder opened all the same", {true, true, false, FILE_ATTRIBUTE_DIRECTORY, 1, true}, false, true},
        {"a link to another file", {true, true, false, plain | FILE_ATTRIBUTE_REPARSE_POINT, 1, true}, false, true},
        {"a second name of another file", {true, true, false, plain, 2, true}, false, true},
        {"found but held by someone writing it", {true, false, false, 0, 0, false}, false, true},
    };
    for (const Case& c : cases) {
        const UninstallerVerdict v = JudgeUninstallerCopy(c.facts);
        EXPECT_EQ(c.start, v.start) << c.what;
        // Checks that a reason is given, not how it is worded.
        EXPECT_EQ(c.refused, v.refusal != nullptr) << c.what;
    }
}

TEST(ReadRegString, ValuesOfEveryShape)
{
    // A run that broke off may have left values here; they go first, so that "Missing" is really
    // absent.
    harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kKey);
    std::string exact(1024, 'v');
    harness::RegSetBinary(HKEY_LOCAL_MACHINE, kKey, "Exact", exact.data(), 1024);
    // Stored low byte first, as 0x32, 0x33, 0x34, 0x00. The value's type does not matter to the
    // reader, which takes the bytes as text.
    harness::RegSetDword(HKEY_LOCAL_MACHINE, kKey, "Number", 0x00343332);  // bytes "234\0"
    harness::RegSetString(HKEY_LOCAL_MACHINE, kKey, "Large", std::string(2000, 'w'));
    harness::RegSetString(HKEY_LOCAL_MACHINE, kKey, "Plain", "1.0.0");
    const char zeroInside[] = {'a', 'b', '\0', 'c'};
    harness::RegSetBinary(HKEY_LOCAL_MACHINE, kKey, "ZeroInside", zeroInside, sizeof zeroInside);

    struct Case { const char* name; std::string text; };
    const Case cases[] = {
        {"Exact", exact},      // no terminator: all 1,024 bytes and no more
        {"Number", "234"},     // the bytes of the number up to the first zero
        {"Large", ""},         // larger than the buffer: refused
        {"Plain", "1.0.0"},
        {"ZeroInside", "ab"},
        {"Missing", ""},
    };
    // A missing value and a refused one both come back as empty text, so a caller cannot tell them
    // apart.
    for (const Case& c : cases)
        EXPECT_EQ(c.text, std::string(ReadRegString(HKEY_LOCAL_MACHINE, kKey, c.name).c_str())) << c.name;
    EXPECT_STREQ("", ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\kytest\\absent", "Plain"));
    // Deleting the parent key takes kKey with it.
    harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, "SOFTWARE\\kytest");
}

}  // namespace
