/*
 * Checks the text and path helpers against tables of worked cases. SplitToken is tested with
 * single calls and with repeated calls on one string, since it shortens its source in place and
 * each call carries on from what the last one left. The path rules take the code page as an
 * argument, so double-byte paths can be tested whatever the machine's own code page, while the
 * last test reads the real folders of the system it runs on.
 */
#include "support/PathHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(SplitToken, WorkedExamples)
{
    struct Case { const char* before; const char* token; const char* after; BOOL result; };
    const Case cases[] = {
        {"1.0.0.1", "1", "0.0.1", TRUE},
        {"0.1", "0", "1", TRUE},
        {"1", "1", "", FALSE},
        {"", "", "", FALSE},
        {"  1.2", "1", "2", TRUE},
        {"   ", "", "", FALSE},
        {" \t\r\n\v\f", "", "", FALSE},
        {".5", "", "5", TRUE},
        {"1..2", "1", ".2", TRUE},
        {"10 .2", "10 ", "2", TRUE},
        {"3.", "3", "", TRUE},
        {"  7", "7", "", FALSE},
    };
    for (const Case& c : cases) {
        // Starting the token as "stale" makes the rows that expect an empty token fail if a call
        // leaves it untouched.
        CString source(c.before), token("stale");
        BOOL r = SplitToken(source, token, ".");
        EXPECT_EQ(c.result, r) << "source '" << c.before << "'";
        EXPECT_STREQ(c.token, token) << "source '" << c.before << "'";
        EXPECT_STREQ(c.after, source) << "source '" << c.before << "'";
    }
}

TEST(SplitToken, RepeatedCallsWalkTheText)
{
    CString source("1.0.0.1"), token;
    const char* tokens[] = {"1", "0", "0"};
    for (const char* t : tokens) {
        EXPECT_TRUE(SplitToken(source, token, "."));
        EXPECT_STREQ(t, token);
    }
    // The last piece has no delimiter after it, so the call returns FALSE yet still hands over "1"
    // and empties the source. A loop that ends on FALSE must still use that token.
    EXPECT_FALSE(SplitToken(source, token, "."));
    EXPECT_STREQ("1", token);
    EXPECT_FALSE(SplitToken(source, token, "."));
    EXPECT_STREQ("", token);
}

TEST(SplitToken, EmptyDelimiterIsNeverFound)
{
    CString source("1.2"), token;
    EXPECT_FALSE(SplitToken(source, token, ""));
    EXPECT_STREQ("1.2", token);
    EXPECT_STREQ("", source);
}

TEST(PathRules, FolderOfPath)
{
    struct Case { const char* path; UINT cp; const char* folder; };
    const Case cases[] = {
        {"D:\\Media\\Installer\\Run.exe", 1252, "D:\\Media\\Installer\\"},
        {"E:\\Run.exe", 1252, "E:\\"},
        {"Run.exe", 1252, ""},
        {"", 1252, ""},
        // 0x81 0x5C is one character in 936: its trail byte is no separator.
        {"C:\\\x81\x5C" "a.exe", 936, "C:\\"},
        {"C:\\\x81\x5C\\a.exe", 936, "C:\\\x81\x5C\\"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.folder, FolderOfPath(c.path, c.cp)) << c.path;
}

TEST(PathRules, OneTrailingBackslash)
{
    struct Case { const char* folder; UINT cp; const char* result; };
    // An empty folder still gains its backslash. In 936 a closing 0x81 0x5C is one character, so a
    // separator is added after it.
    const Case cases[] = {
        {"C:\\Temp\\", 1252, "C:\\Temp\\"},
        {"C:\\Temp\\\\\\", 1252, "C:\\Temp\\"},
        {"C:\\WINDOWS\\system32", 1252, "C:\\WINDOWS\\system32\\"},
        {"C:\\", 1252, "C:\\"},
        {"", 1252, "\\"},
        {"C:\\\x81\x5C", 936, "C:\\\x81\x5C\\"},
        {"C:\\\x81\x5C\\\\", 936, "C:\\\x81\x5C\\"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.result, WithOneTrailingBackslash(c.folder, c.cp)) << c.folder;
}

TEST(PathHelpers, FoldersEndWithOneBackslash)
{
    for (const CString& dir : {GetModuleDir(), GetTempDir(), GetSystemDir()}) {
        ASSERT_GE(dir.GetLength(), 3) << dir;
        EXPECT_EQ('\\', dir[dir.GetLength() - 1]) << dir;
        EXPECT_NE('\\', dir[dir.GetLength() - 2]) << dir;
    }
    char sys[MAX_PATH];
    GetSystemDirectoryA(sys, MAX_PATH);
    EXPECT_STREQ((CString(sys) + "\\").c_str(), GetSystemDir());
}

}  // namespace
