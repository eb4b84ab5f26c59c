// The self-removal's rules: reading the program path rundll32 hands over,
// which program may go, and the second stage's command line.
#include "sweepkit/SweepRules.h"

#include <gtest/gtest.h>
#include <string>

namespace sweepkit {
namespace {

// White space is trimmed outside the quotes and again inside them, and one surrounding pair of
// quotes is removed. Unquoted spaces belong to the path, as the whole rest of the line is one
// path. An opening quote with no partner stays in the result.
TEST(SweepkitRules, PathFromCommandLine)
{
    struct Case { const char* text; const char* path; };  // path null: nothing usable
    const Case cases[] = {
        {"C:\\Program Files\\Corvalene\\KyInstall.exe", "C:\\Program Files\\Corvalene\\KyInstall.exe"},
        {"  C:\\p q\\Ky Install.exe \r\n", "C:\\p q\\Ky Install.exe"},
        {"\"C:\\p q\\Ky Install.exe\"", "C:\\p q\\Ky Install.exe"},
        {" \" C:\\x.exe \" ", "C:\\x.exe"},
        {"\"C:\\x.exe", "\"C:\\x.exe"},
        {"", nullptr},
        {" \t ", nullptr},
        {"\"\"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so that a call which reports success without writing is noticed.
        char out[MAX_PATH] = "stale";
        EXPECT_EQ(c.path != nullptr, PathFromCommandLine(c.text, out, sizeof out)) << (c.text ? c.text : "(null)");
        if (c.path) {
            EXPECT_STREQ(c.path, out);
        }
    }
}

TEST(SweepkitRules, BuffersAreNeverOverrun)
{
    // Room for seven characters and the terminating zero: C:\a.ex just fits, C:\ab.ex is one too
    // long.
    char small[8];
    EXPECT_TRUE(PathFromCommandLine("C:\\a.ex", small, sizeof small));
    EXPECT_STREQ("C:\\a.ex", small);
    EXPECT_FALSE(PathFromCommandLine("C:\\ab.ex", small, sizeof small));
    EXPECT_FALSE(FolderOf("C:\\folder\\x", small, sizeof small));
    // The size of the result counts, not that of the input: the path has nine characters, its
    // folder only seven.
    EXPECT_TRUE(FolderOf("C:\\fold\\x", small, sizeof small));
    EXPECT_STREQ("C:\\fold", small);

    std::string longText(3 * MAX_PATH, 'a');
    char path[MAX_PATH];
    EXPECT_FALSE(PathFromCommandLine(longText.c_str(), path, sizeof path));

    char line[40] = "stale";
    EXPECT_FALSE(FinishCommandLine("C:\\windows\\system32\\rundll32.exe", "C:\\t\\swk1.tmp", "C:\\p\\Sweepkit.dll",
                                   line, sizeof line));
    // A command line that does not fit leaves an empty string, not a shortened line that could
    // still be run.
    EXPECT_STREQ("", line);
}

// Unlike the function of the same name in the script rules, this one fails for a bare file name.
TEST(SweepkitRules, FolderOf)
{
    struct Case { const char* path; const char* folder; };
    const Case cases[] = {
        {"C:\\Program Files\\Corvalene\\Sweepkit.dll", "C:\\Program Files\\Corvalene"},
        {"C:\\KyInstall.exe", "C:\\"},
        {"\\\\server\\share\\KyInstall.exe", "\\\\server\\share"},
        {"KyInstall.exe", nullptr},
    };
    for (const Case& c : cases) {
        char out[MAX_PATH];
        EXPECT_EQ(c.folder != nullptr, FolderOf(c.path, out, sizeof out)) << c.path;
        if (c.folder) {
            EXPECT_STREQ(c.folder, out);
        }
    }
}

// The program must lie directly in the library's own folder, compared without regard to case;
// subfolders, the parent and folders with a similar name do not count. The library itself is
// refused as well.
TEST(SweepkitRules, OnlyAProgramBesideTheLibraryMayGo)
{
    const char* library = "C:\\Program Files\\Corvalene\\Sweepkit.dll";
    struct Case { const char* program; bool may; };
    const Case cases[] = {
        {"C:\\Program Files\\Corvalene\\KyInstall.exe", true},
        {"c:\\program files\\CORVALENE\\kyinstall.exe", true},
        {"C:\\Program Files\\KyInstall.exe", false},
        {"C:\\Program Files\\Corvalene\\bin\\KyInstall.exe", false},
        {"C:\\Program Files\\Corvalene2\\KyInstall.exe", false},
        {"C:\\Program Files\\Corvalene\\Sweepkit.dll", false},
        {"C:\\Program Files\\Corvalene\\SWEEPKIT.DLL", false},
        {"KyInstall.exe", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.may, MayRemoveProgram(c.program, library)) << c.program;
}

TEST(SweepkitRules, FinishCommandLine)
{
    // Three paths of full length, with 64 more for the quotes, spaces and entry point, which take
    // 27.
    char line[3 * MAX_PATH + 64];
    // The temporary copy is the library that rundll32 loads, and the original is its argument, so
    // the original is not in use when it is deleted.
    ASSERT_TRUE(FinishCommandLine("C:\\windows\\system32\\rundll32.exe", "C:\\users\\me\\Temp\\swk1A.tmp",
                                  "C:\\Program Files\\Corvalene\\Sweepkit.dll", line, sizeof line));
    EXPECT_STREQ("\"C:\\windows\\system32\\rundll32.exe\" \"C:\\users\\me\\Temp\\swk1A.tmp\",_SweepkitFinish@16 "
                 "\"C:\\Program Files\\Corvalene\\Sweepkit.dll\"",
                 line);
}

// The copy's name and the event named after it, and neither written past
// its buffer.
TEST(SweepkitRules, CopyAndEventNames)
{
    char name[MAX_PATH];
    ASSERT_TRUE(CopyName("C:\\users\\me\\Temp\\", 0x00A1B2C3u, name, sizeof name));
    EXPECT_STREQ("C:\\users\\me\\Temp\\swk00A1B2C3.tmp", name);
    const char* temp = "C:\\T\\";  // 5 bytes: with "swk", 8 digits and ".tmp", 20 and a zero
    EXPECT_TRUE(CopyName(temp, 0xFFFFFFFFu, name, 21));
    EXPECT_STREQ("C:\\T\\swkFFFFFFFF.tmp", name);
    EXPECT_FALSE(CopyName(temp, 1, name, 20));
    EXPECT_STREQ("", name);

    struct Case { const char* copy; const char* event; };
    const Case cases[] = {
        {"C:\\users\\me\\Temp\\swk00A1B2C3.tmp", "Sweepkit.Loaded.swk00A1B2C3.tmp"},
        {"swk1.tmp", "Sweepkit.Loaded.swk1.tmp"},
        {"C:\\Temp\\", nullptr},
    };
    for (const Case& c : cases) {
        char event[64];
        EXPECT_EQ(c.event != nullptr, LoadedEventName(c.copy, event, sizeof event)) << c.copy;
        EXPECT_STREQ(c.event ? c.event : "", event) << c.copy;
    }
    char small[24];
    EXPECT_FALSE(LoadedEventName("C:\\Temp\\swk00A1B2C3.tmp", small, sizeof small));
    EXPECT_STREQ("", small);
}

}  // namespace
}  // namespace sweepkit
