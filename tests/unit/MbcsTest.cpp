#include "framework/Mbcs.h"
#include "framework/CString.h"

#include <gtest/gtest.h>
#include <cstring>

namespace {

// In code page 936 the character 0x81 0x5C has a trail byte equal to '\\'.
const char kDbcsBackslashTrail[] = "C:\\\x81\x5C";

TEST(Mbcs, FindLastBackslashStepsOverTrailBytes)
{
    const char* s = kDbcsBackslashTrail;
    EXPECT_EQ(2u, mbcs::FindLastChar(s, strlen(s), '\\', 936));
    // Read as a single-byte code page the trail byte is a backslash.
    EXPECT_EQ(4u, mbcs::FindLastChar(s, strlen(s), '\\', 1252));
}

TEST(Mbcs, TrimTrailingKeepsDoubleByteCharacter)
{
    struct Case { const char* text; UINT cp; size_t keep; };
    const Case cases[] = {
        {"C:\\Temp", 1252, 7},
        {"C:\\Temp\\", 1252, 7},
        {"C:\\Temp\\\\\\", 1252, 7},
        {"\\\\", 1252, 0},
        {"", 1252, 0},
        {kDbcsBackslashTrail, 936, 5},
        {"C:\\\x81\x5C\\\\", 936, 5},
        {kDbcsBackslashTrail, 1252, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.keep, mbcs::TrimTrailing(c.text, strlen(c.text), '\\', c.cp)) << c.text << " cp " << c.cp;
}

TEST(Mbcs, CompareByCharacterCode)
{
    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = {
        {"1", "1", 0}, {"1", "", 1}, {"", "1", -1}, {"9", "10", 1}, {"01", "1", -1},
        {"1", "10", -1}, {"0 ", "0", 1}, {"a", "B", 1},
    };
    for (const Case& c : cases) {
        int r = mbcs::Compare(c.a, strlen(c.a), c.b, strlen(c.b), 1252);
        EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " vs " << c.b;
    }
    // A double-byte character compares as one code above every single byte.
    EXPECT_GT(mbcs::Compare("\x81\x40", 2, "\x82", 1, 936), 0);
}

}  // namespace
