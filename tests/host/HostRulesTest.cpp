// The platform-free rules on Linux under AddressSanitizer and
// UndefinedBehaviorSanitizer, where the Wine tests cannot reach: platform
// folder answers that do not fit their buffer, double-byte code pages as
// the active one, and pixel rows in heap blocks of exactly their size.
#include "app/CompareVersions.h"
#include "skin/SkinRegion.h"
#include "support/PathHelpers.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// The active code page for one test.
struct CodePage {
    explicit CodePage(UINT cp) : saved(hostwin::ActiveCodePage()) { hostwin::SetActiveCodePage(cp); }
    ~CodePage() { hostwin::SetActiveCodePage(saved); }
    UINT saved;
};

TEST(HostShim, LeadBytesOfTheDoubleByteCodePages)
{
    struct Case { UINT cp; BYTE c; BOOL lead; };
    const Case cases[] = {
        {932, 0x80, FALSE}, {932, 0x81, TRUE}, {932, 0x9F, TRUE}, {932, 0xA0, FALSE},
        {932, 0xDF, FALSE}, {932, 0xE0, TRUE}, {932, 0xFC, TRUE}, {932, 0xFD, FALSE},
        {936, 0x80, FALSE}, {936, 0x81, TRUE}, {936, 0xFE, TRUE}, {936, 0xFF, FALSE},
        {949, 0x81, TRUE}, {950, 0xFE, TRUE}, {950, 0x5C, FALSE},
        {1252, 0x81, FALSE}, {1252, 0xE0, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lead, IsDBCSLeadByteEx(c.cp, c.c)) << c.cp << " " << int(c.c);
    CodePage japanese(932);
    EXPECT_TRUE(IsDBCSLeadByteEx(CP_ACP, 0x95));
}

// Platform answers of 258 characters and more, written the least forgiving
// way (cut and not terminated when they do not fit). A program path cut
// inside its file name keeps its folder; one cut inside the folder gives
// none. A temporary or system folder the platform refuses gives the single
// backslash.
TEST(HostFolders, AnswersThatDoNotFitTheBuffer)
{
    const std::string base = "C:\\";
    auto folderOf = [&](size_t length) { return base + std::string(length - base.size() - 1, 'f') + "\\"; };
    struct Case { const char* what; std::string module; std::string temp; std::string moduleDir; std::string tempDir; };
    const std::string f258 = folderOf(258), f259 = folderOf(259), f300 = folderOf(300);
    const Case cases[] = {
        {"folder of 258, program path cut inside the file name", f258 + "KyInstall.exe", f258, f258, f258},
        {"folder of 259 fits the buffer with its zero", f259 + "a.exe", f259, f259, f259},
        {"folder of 300: a path cut inside it names no folder", f300 + "a.exe", f300, "", "\\"},
        {"no backslash in the cut path", std::string(400, 'p'), std::string(400, 't'), "", "\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostwin::SetFolderAnswers(c.module.c_str(), c.temp.c_str(), c.temp.c_str());
        EXPECT_EQ(c.moduleDir, GetModuleDir().c_str());
        EXPECT_EQ(c.tempDir, GetTempDir().c_str());
        EXPECT_EQ(c.tempDir, GetSystemDir().c_str());
    }
    hostwin::SetFolderAnswers("C:\\Host\\KyInstall.exe", "C:\\Temp\\", "C:\\windows\\system32");
}

// With a double-byte active code page a version token compares by
// character codes: a double-byte character ranks above every single byte.
TEST(HostVersions, DoubleByteActiveCodePage)
{
    struct Case { UINT cp; const char* newer; const char* older; BOOL above; };
    const Case cases[] = {
        {936, "1.\x81\x40", "1.\x82", TRUE},
        {1252, "1.\x81\x40", "1.\x82", FALSE},
        {936, "1.\x81\x40", "1.\x81\x40", FALSE},
        {932, "\x95\x5C.1", "\x95\x5C.0", TRUE},
        // A lead byte that ends the text is a character of its own.
        {932, "1.0\x81", "1.0", TRUE},
        {932, "1.0", "1.0\x81", FALSE},
    };
    for (const Case& c : cases) {
        CodePage cp(c.cp);
        EXPECT_EQ(c.above, CompareVersions(c.newer, c.older)) << c.cp << " " << c.newer;
    }
}

// The string's searches and trims go by the active code page: with a
// double-byte one the trail byte 0x5C of 0x81 0x5C is no backslash.
TEST(HostString, DoubleByteActiveCodePage)
{
    struct Case { UINT cp; const char* text; int first; int last; int text5C; const char* trimmed; };
    const Case cases[] = {
        {936, "\\\x81\x5C\\\\", 0, 4, 0, "\\\x81\x5C"},
        {936, "\x81\x5C", -1, -1, -1, "\x81\x5C"},
        {936, "a\x81\x5C\x5C", 3, 3, 3, "a\x81\x5C"},
        {1252, "\x81\x5C", 1, 1, 1, "\x81"},
        {1252, "a\x81\x5C\x5C", 2, 3, 2, "a\x81"},
    };
    for (const Case& c : cases) {
        CodePage cp(c.cp);
        CString s(c.text);
        EXPECT_EQ(c.first, s.Find('\\')) << c.cp << " " << c.text;
        EXPECT_EQ(c.last, s.ReverseFind('\\')) << c.cp << " " << c.text;
        EXPECT_EQ(c.text5C, s.Find("\x5C")) << c.cp << " " << c.text;
        EXPECT_STREQ(c.trimmed, s.TrimRight('\\')) << c.cp << " " << c.text;
    }
}

// Rows that end exactly where the heap block ends, for every bit count and
// strides with and without padding: nothing past the block is read.
TEST(HostSkinScan, RowsEndingAtTheEndOfTheBlock)
{
    const DWORD key = SkinKeyForBits(RGB(255, 0, 0), 32);
    std::unique_ptr<DWORD[]> palette(new DWORD[256]);
    for (int i = 0; i < 256; ++i)
        palette[i] = i == 0 ? key : 0x00808080;
    for (int bits : {8, 16, 24, 32}) {
        for (int width : {1, 2, 3, 5}) {
            for (int pad : {0, 1, 3}) {
                const int height = 3;
                const int stride = width * bits / 8 + pad;
                const size_t size = static_cast<size_t>(stride) * height;
                std::unique_ptr<BYTE[]> block(new BYTE[size]);
                for (size_t i = 0; i < size; ++i)
                    block[i] = 0x80;
                SkinPixels px;
                px.width = width;
                px.height = height;
                px.bitCount = bits;
                px.stride = stride;
                px.bits = block.get();
                px.size = size;
                px.palette = palette.get();
                RegionBlock out(height);
                ASSERT_TRUE(ScanSkinRows(px, SkinKeyForBits(RGB(255, 0, 0), bits), out));
                ASSERT_EQ(DWORD(height), out.Count()) << bits << " bits, width " << width << ", pad " << pad;
                for (DWORD i = 0; i < out.Count(); ++i) {
                    RECT rc = out.At(i);
                    EXPECT_EQ(0, rc.left);
                    EXPECT_EQ(width, rc.right);
                    EXPECT_EQ(LONG(i), rc.top);
                }
                px.size = size - 1;
                RegionBlock refused(height);
                EXPECT_FALSE(ScanSkinRows(px, key, refused));
                EXPECT_EQ(0u, refused.Count());
            }
        }
    }
}

}  // namespace
