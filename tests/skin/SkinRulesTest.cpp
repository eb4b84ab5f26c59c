/*
 * Runs the skin and button rules on small tables of inputs, without opening a window, and compares
 * the results with fixed values. The scan tests paint a Rows picture from the top down, hand it to
 * the scanner through Pixels(), and read back the rectangles that a RegionBlock collected. The
 * file tests patch single header fields of a bitmap built in memory and ask whether the file is
 * defective. The button tests pass plain rectangles and states and check the positions, colours
 * and strokes that come back. The tests share constants and helpers but no changing state, so
 * their order does not matter.
 */
#include "controls/SkinButtonLayout.h"
#include "skin/SkinFile.h"
#include "skin/SkinRegion.h"
#include "tests/skin/SkinFixtures.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

using skintest::Picture;

// Pixel rows in a given bit count, stored bottom-up with DWORD-aligned rows
// as GetDIBits delivers them. Values are written in the pixel's own format.
struct Rows {
    // The stride rounds the row's bits up to whole DWORDs: 3 pixels at 24 bits are 72 bits, (72 +
    // 31) / 32 = 3 DWORDs, 12 bytes. Pixels, padding and all 256 palette entries start at zero.
    Rows(int w, int h, int bits) : width(w), height(h), bitCount(bits),
        stride(((w * bits + 31) / 32) * 4), data(static_cast<size_t>(stride) * h), palette(256, 0) {}

    // Takes y from the picture's top and turns it into the stored row: in a 3 x 2 picture at 24
    // bits, (2, 1) is byte 6 of the first stored row and (0, 0) is byte 12. Copying the low bytes
    // of value relies on little-endian order. The depth must be 8 bits or more, since bitCount / 8
    // is 0 below that, and the coordinates are not checked.
    void Set(int x, int y, DWORD value)
    {
        BYTE* p = data.data() + static_cast<size_t>(height - 1 - y) * stride + x * (bitCount / 8);
        std::memcpy(p, &value, static_cast<size_t>(bitCount / 8));
    }
    void SetRow(int y, DWORD value) { for (int x = 0; x < width; ++x) Set(x, y, value); }
    void SetAll(DWORD value) { for (int y = 0; y < height; ++y) SetRow(y, value); }

    // The result points into data and palette, so it may be used only while this Rows lives and
    // its vectors keep their storage. Tests change single fields of it to describe a buffer
    // wrongly.
    SkinPixels Pixels() const
    {
        SkinPixels px;
        px.width = width;
        px.height = height;
        px.bitCount = bitCount;
        px.stride = stride;
        px.bits = data.data();
        px.size = data.size();
        px.palette = palette.data();
        return px;
    }

    // Members are initialised in this order, not in the constructor's: stride must stay ahead of
    // data, whose size is computed from it.
    int width, height, bitCount, stride;
    std::vector<BYTE> data;
    std::vector<DWORD> palette;
};

// Pixel values have red in the third byte, unlike a COLORREF, where pure red is 0x000000FF.
// SkinKeyForBits converts between the two.
constexpr DWORD kKey32 = 0x00FF0000;   // pure red at 8, 24 and 32 bits
constexpr DWORD kKey16 = 0xF800;       // pure red packed 5-6-5
constexpr DWORD kGrey = 0x00808080;

// Starts with room for one rectangle per row and returns the rectangles in the order the scan
// found them. The check is EXPECT_TRUE because the fatal ASSERT macros cannot be used in a
// function that returns a value.
std::vector<RECT> Scan(const Rows& rows, DWORD key, DWORD* growths = nullptr)
{
    RegionBlock block(static_cast<DWORD>(rows.height));
    EXPECT_TRUE(ScanSkinRows(rows.Pixels(), key, block));
    std::vector<RECT> out;
    for (DWORD i = 0; i < block.Count(); ++i)
        out.push_back(block.At(i));
    if (growths)
        *growths = block.Growths();
    return out;
}

// Turning the list into text lets one comparison cover count, order and coordinates, and a failure
// prints both lists whole. Right and bottom are exclusive: pixels 30 to 34 of row 0 give
// (30,0,35,1).
std::string Str(const std::vector<RECT>& rects)
{
    std::string s;
    for (const RECT& r : rects)
        s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + ")";
    return s;
}

TEST(SkinScan, RunsOfOpaquePixels)
{
    // Each case holds its own copy of the rows, so pictures painted above can be listed here
    // without tying the cases together.
    struct Case {
        const char* what;
        Rows rows;
        DWORD key;
        const char* rects;
    };
    auto rows = [](int w, int h, int bits, DWORD fill) { Rows r(w, h, bits); r.SetAll(fill); return r; };

    // Pixels 4 and 5 are the last of the row, so no key pixel follows to close the run: the row's
    // end must do it.
    Rows lastPixels = rows(6, 1, 32, kKey32);
    lastPixels.Set(4, 0, kGrey);
    lastPixels.Set(5, 0, kGrey);

    Rows twoRuns = rows(40, 1, 32, kKey32);
    for (int x = 0; x < 10; ++x) twoRuns.Set(x, 0, kGrey);
    for (int x = 20; x < 30; ++x) twoRuns.Set(x, 0, kGrey);

    // Rows are stored bottom-up: only the picture's top row is cut.
    Rows topCut = rows(3, 2, 32, kGrey);
    topCut.SetRow(0, kKey32);

    // One step less red than the key. The comparison is exact, so this pixel stays opaque.
    Rows nearRed32 = rows(3, 1, 32, kKey32);
    nearRed32.Set(1, 0, 0x00FE0000);

    // The fourth byte of a 32-bit pixel counts.
    Rows highByte = rows(3, 1, 32, kKey32);
    highByte.Set(1, 0, 0xFFFF0000);

    Rows nearRed24 = rows(3, 1, 24, kKey32);
    nearRed24.Set(1, 0, 0x00FE0000);

    // A 24-bit key pixel is cut whatever the next pixel's bytes are; the
    // row of 3 pixels ends in padding that is not looked at.
    Rows keyBeforeBlue = rows(3, 2, 24, 0x000000FF);
    keyBeforeBlue.Set(0, 0, kKey32);
    keyBeforeBlue.Set(2, 1, kKey32);
    // Three 24-bit pixels fill 9 bytes of a 12-byte row, so the padding is at bytes 9 to 11 and 21
    // to 23. With 0xFF there, a four-byte read of the last pixel gives 0xFFFF0000 instead of the
    // key, just as the blue neighbour does for the pixel at (0, 0). A scan that forgot to mask the
    // fourth byte would keep both.
    std::memset(keyBeforeBlue.data.data() + 9, 0xFF, 3);
    std::memset(keyBeforeBlue.data.data() + 21, 0xFF, 3);

    // 0xF801 differs from the key only in the lowest blue bit and must be kept, so just the two
    // pixels in the middle are cut.
    Rows key565 = rows(4, 1, 16, kKey16);
    key565.Set(0, 0, 0x001F);
    key565.Set(3, 0, 0xF801);

    // Pure red stored 5-5-5 is 0x7C00: nothing is cut.
    Rows red555 = rows(4, 2, 16, 0x7C00);

    // 8-bit pixels are indexes, and it is the palette entry that is compared with the key. Index 3
    // holds the key and is cut; indexes 5 and 7 hold other values and stay.
    Rows paletted = rows(5, 1, 8, 3);
    paletted.palette[3] = 0x00FF0000;    // pure red
    paletted.palette[5] = 0x00FE0000;    // near red
    paletted.palette[7] = 0xFF0000FF;    // red with a fourth byte set
    paletted.Set(1, 0, 5);
    paletted.Set(3, 0, 7);

    // Pixels are compared 32 at a time: runs across those groups, and rows
    // that end at a group's end or just past it.
    Rows acrossGroups = rows(70, 1, 32, kKey32);
    // The first run crosses the border between pixels 31 and 32 and must come out as one
    // rectangle, not two. The second crosses from 63 to 64 and ends in a last group of only 6
    // pixels, 64 to 69.
    for (int x = 30; x < 35; ++x) acrossGroups.Set(x, 0, kGrey);
    for (int x = 63; x < 70; ++x) acrossGroups.Set(x, 0, kGrey);
    Rows groupWide = rows(32, 2, 32, kKey32);
    // A run that is just the last pixel of a full group, and below it a row opaque from end to
    // end: the first must not run on into the next row.
    groupWide.Set(31, 0, kGrey);
    for (int x = 0; x < 32; ++x) groupWide.Set(x, 1, kGrey);
    Rows pastGroup = rows(33, 1, 32, kGrey);
    pastGroup.Set(31, 0, kKey32);

    const Case cases[] = {
        {"run across pixel groups, run to the row's end", acrossGroups, kKey32, "(30,0,35,1)(63,0,70,1)"},
        {"row of one group", groupWide, kKey32, "(31,0,32,1)(0,1,32,2)"},
        {"one pixel past a group", pastGroup, kKey32, "(0,0,31,1)(32,0,33,1)"},
        {"no key pixel", rows(4, 3, 32, kGrey), kKey32, "(0,0,4,1)(0,1,4,2)(0,2,4,3)"},
        {"only key pixels", rows(4, 3, 32, kKey32), kKey32, ""},
        {"run ends at the last pixel", lastPixels, kKey32, "(4,0,6,1)"},
        {"two runs in one row", twoRuns, kKey32, "(0,0,10,1)(20,0,30,1)"},
        {"top row cut", topCut, kKey32, "(0,1,3,2)"},
        {"near red kept at 32 bits", nearRed32, kKey32, "(1,0,2,1)"},
        {"fourth byte counts at 32 bits", highByte, kKey32, "(1,0,2,1)"},
        {"near red kept at 24 bits", nearRed24, kKey32, "(1,0,2,1)"},
        {"24-bit key pixel before other bytes", keyBeforeBlue, kKey32, "(1,0,3,1)(0,1,2,2)"},
        {"5-6-5 key cut at 16 bits", key565, kKey16, "(0,0,1,1)(3,0,4,1)"},
        {"5-5-5 data is never the key", red555, kKey16, "(0,0,4,1)(0,1,4,2)"},
        {"palette entry of pure red cut", paletted, kKey32, "(1,0,2,1)(3,0,4,1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rects, Str(Scan(c.rows, c.key))) << c.what;
}

// Three and more runs in every row: the block starts with room for one
// rectangle per row and, each time it is full, doubles its room (at least
// 40 more), so a block of many rectangles is copied a few times only.
TEST(SkinScan, BlockGrowsGeometrically)
{
    // perRow one-pixel runs in each of the first `used` rows.
    struct Case { int width; int height; int used; int perRow; DWORD growths; DWORD room; };
    // The room after a growth is the larger of twice the old room and the old room plus 40. From
    // 42 doubling wins and gives 84; from 1 the added 40 wins and gives 41.
    const Case cases[] = {
        {6, 4, 4, 3, 1, 44},        // 12 rectangles: room 4 -> 44
        {6, 1, 1, 3, 1, 41},        // 3: room 1 -> 41
        {200, 2, 2, 100, 4, 336},   // 200: room 2 -> 42 -> 84 -> 168 -> 336
        {4, 100, 100, 2, 2, 400},   // 200: room 100 -> 200 -> 400 (by 40: 100 -> 140 -> 180 -> 220)
        {2, 5, 5, 1, 1, 45},        // 5: one run per row fills the room, which grows at once
        {2, 5, 4, 1, 0, 5},         // 4: one short of the room
        {80, 1, 1, 40, 1, 41},      // 40: room 1 -> 41, one short again
        {82, 1, 1, 41, 2, 82},      // 41: room 1 -> 41 -> 82
        {2, 5, 0, 0, 0, 5},         // nothing opaque
    };
    for (const Case& c : cases) {
        Rows rows(c.width, c.height, 32);
        rows.SetAll(kKey32);
        // Opaque pixels sit at even x with a key pixel between them, so each is a run of its own.
        // The width has to be at least 2 * perRow - 1, because Set does not check it.
        for (int y = 0; y < c.used; ++y)
            for (int i = 0; i < c.perRow; ++i)
                rows.Set(2 * i, y, kGrey);
        const DWORD rects = static_cast<DWORD>(c.used * c.perRow);

        RegionBlock block(static_cast<DWORD>(c.height));
        // Fatal, since the checks below read the block's contents and mean nothing after a refused
        // scan.
        ASSERT_TRUE(ScanSkinRows(rows.Pixels(), kKey32, block));
        EXPECT_EQ(rects, block.Count()) << c.width << "x" << c.height;
        EXPECT_EQ(c.growths, block.Growths()) << c.width << "x" << c.height;
        EXPECT_EQ(c.room, block.Room()) << c.width << "x" << c.height;
        for (DWORD i = 0; i < block.Count(); ++i) {
            // Rectangles come row by row, left to right: with 3 per row, number 4 is in row 1 at x
            // = 2. When perRow is 0 the block is empty, so the loop body and its division are
            // never reached.
            const int y = static_cast<int>(i) / c.perRow, x = 2 * (static_cast<int>(i) % c.perRow);
            RECT r = block.At(i);
            EXPECT_TRUE(r.left == x && r.top == y && r.right == x + 1 && r.bottom == y + 1)
                << "rectangle " << i << " of " << c.width << "x" << c.height;
        }
        const RGNDATA* data = block.Data();
        EXPECT_EQ(sizeof(RGNDATAHEADER), data->rdh.dwSize);
        EXPECT_EQ(static_cast<DWORD>(RDH_RECTANGLES), data->rdh.iType);
        EXPECT_EQ(rects, data->rdh.nCount);
        // The header takes 32 bytes and each RECT 16, so 12 rectangles make 224 bytes. The size
        // counts the rectangles in use, not the room.
        EXPECT_EQ(32u + 16u * rects, block.Size());
    }
}

// Past the limit the scan stops at the end of the row that crossed it.
TEST(SkinScan, StopsAfterTheRowPastTheLimit)
{
    Rows rows(6, 4, 32);
    rows.SetAll(kKey32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; x += 2)
            rows.Set(x, y, kGrey);   // three runs in each row
    struct Case { DWORD limit; DWORD count; };
    // The limit is tested after a whole row and must be exceeded, not just met. With limit 6, two
    // rows give 6 and the scan goes on to 9; with limit 5 it stops at 6. Even limit 0 lets the
    // first row through. Stopping early still returns true.
    const Case cases[] = {{12, 12}, {11, 12}, {6, 9}, {5, 6}, {0, 3}};
    for (const Case& c : cases) {
        RegionBlock block(4);
        EXPECT_TRUE(ScanSkinRows(rows.Pixels(), kKey32, block, c.limit));
        EXPECT_EQ(c.count, block.Count()) << "limit " << c.limit;
    }
}

// A block whose memory is not there (here: more rectangles than a 32-bit
// size can count bytes for) holds nothing, takes nothing and says so; the
// scan over it ends without touching memory it does not have.
TEST(SkinScan, BlockWithoutMemoryTakesNothing)
{
    Rows rows(6, 4, 32);
    rows.SetAll(kGrey);
    RegionBlock block(0xFFFFFFFFu);
    EXPECT_TRUE(block.OutOfMemory());
    EXPECT_EQ(0u, block.Room());
    // The scan reports success although nothing could be stored. An empty block therefore does not
    // prove that the picture has no opaque pixels; OutOfMemory() has to be asked as well.
    EXPECT_TRUE(ScanSkinRows(rows.Pixels(), kKey32, block));
    EXPECT_EQ(0u, block.Count());
}

TEST(SkinScan, RefusesRowsOutsideTheBuffer)
{
    // The real buffer is 3 rows of 16 bytes, 48 in all. The cases below change only its
    // description, so each one breaks a single rule. A refusal must come before any rectangle is
    // stored.
    Rows rows(4, 3, 32);
    rows.SetAll(kGrey);
    struct Case { const char* what; int width; int bitCount; int stride; size_t size; };
    const Case cases[] = {
        {"buffer one byte short", 4, 32, 16, 47},
        {"stride shorter than a row", 4, 32, 12, 48},
        {"1 bit per pixel", 4, 1, 16, 48},
        {"4 bits per pixel", 4, 4, 16, 48},
    };
    for (const Case& c : cases) {
        SkinPixels px = rows.Pixels();
        px.width = c.width;
        px.bitCount = c.bitCount;
        px.stride = c.stride;
        px.size = c.size;
        RegionBlock block(3);
        EXPECT_FALSE(ScanSkinRows(px, kKey32, block)) << c.what;
        EXPECT_EQ(0u, block.Count()) << c.what;
    }
}

// The buffer GetDIBits fills: rows padded to 4 bytes, either direction,
// never less than the image size the header reports, and four bytes spare.
TEST(SkinScan, PixelBufferSize)
{
    struct Case { LONG width; LONG height; WORD bits; DWORD sizeImage; size_t expected; const char* what; };
    // 0 is the answer for a size that is refused: 30000 x 30000 x 4 is 3,600,000,000 bytes. A
    // picture without rows or columns gives 4 instead, the spare bytes, so callers can tell the
    // two apart.
    const Case cases[] = {
        {640, 480, 32, 0, 640 * 4 * 480 + 4, "32 bits, no image size"},
        {640, -480, 32, 0, 640 * 4 * 480 + 4, "top-down"},
        {3, 2, 24, 0, 12 * 2 + 4, "24 bits: 9 bytes a row padded to 12"},
        {5, 1, 8, 0, 8 + 4, "8 bits: 5 bytes padded to 8"},
        {5, 1, 16, 0, 12 + 4, "16 bits: 10 bytes padded to 12"},
        {1, 1, 1, 0, 4 + 4, "1 bit"},
        {4, 4, 32, 1000, 1000 + 4, "the header's image size is larger"},
        {4, 4, 32, 10, 64 + 4, "the header's image size is smaller"},
        {0, 480, 32, 0, 4, "no width"},
        {30000, 30000, 32, 0, 0, "more than 2 GB"},
        {-640, 480, 32, 0, 4, "negative width: no rows, the spare bytes alone"},
    };
    for (const Case& c : cases) {
        BITMAPINFOHEADER hdr = {};
        hdr.biSize = sizeof hdr;
        hdr.biWidth = c.width;
        hdr.biHeight = c.height;
        hdr.biBitCount = c.bits;
        hdr.biSizeImage = c.sizeImage;
        EXPECT_EQ(c.expected, SkinPixelBufferSize(hdr)) << c.what;
    }
}

TEST(SkinScan, RowStrideRoundsToFourBytes)
{
    struct Case { LONG widthBytes; int stride; };
    // The argument is already in bytes, not pixels: 1922 goes up to 1924, while 2560 is a multiple
    // of 4 and stays.
    const Case cases[] = {{0, 0}, {2, 4}, {4, 4}, {6, 8}, {2560, 2560}, {1922, 1924}};
    for (const Case& c : cases)
        EXPECT_EQ(c.stride, SkinRowStride(c.widthBytes)) << c.widthBytes;
}

TEST(SkinScan, KeyInPixelFormat)
{
    struct Case { COLORREF key; int bits; DWORD expected; };
    // Red and blue change places: RGB(0x12, 0x34, 0x56) is 0x00563412 as a COLORREF and 0x00123456
    // as a pixel. At 16 bits the low 3, 2 and 3 bits of red, green and blue are dropped, so
    // several colours share one key.
    const Case cases[] = {
        {RGB(255, 0, 0), 8, 0x00FF0000},
        {RGB(255, 0, 0), 16, 0xF800},
        {RGB(255, 0, 0), 24, 0x00FF0000},
        {RGB(255, 0, 0), 32, 0x00FF0000},
        {RGB(0x12, 0x34, 0x56), 32, 0x00123456},
        {RGB(0x12, 0x34, 0x56), 16, 0x11AA},      // 00010 001101 01010
        {RGB(0xFF, 0xFF, 0xFF), 16, 0xFFFF},
        {RGB(0x07, 0x03, 0x07), 16, 0x0000},      // bits below the 5-6-5 cut go
        {0x010000FFu, 32, 0x01FF0000},            // the top byte stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, SkinKeyForBits(c.key, c.bits)) << std::hex << c.key << " at " << std::dec << c.bits;
}

TEST(SkinScan, ColourDepthGate)
{
    struct Case { int planes; int bits; bool allowed; };
    // Planes times bits decides, not the bit count alone: 3 x 2 = 6 passes, while 1 x 4, 4 x 1 and
    // 2 x 2 all make 4 and fail.
    const Case cases[] = {{1, 1, false}, {1, 4, false}, {4, 1, false}, {2, 2, false},
                          {1, 8, true},  {1, 16, true}, {1, 32, true}, {3, 2, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.allowed, SkinDepthAllowed(c.planes, c.bits)) << c.planes << " x " << c.bits;
}

// File starts built from a 10 x 4 picture (stride 32, 128 bytes of pixels
// after a 54-byte head): 182 bytes in all.
TEST(SkinFile, DefectsBeforeLoading)
{
    const std::string whole = skintest::BmpFileBytes(Picture(10, 4, RGB(1, 2, 3)));
    ASSERT_EQ(182u, whole.size());
    // Returns a patched copy and leaves whole untouched. Offsets count from the file's start:
    // header size at 14, width at 18, height at 22, compression at 30 and image size at 34.
    auto with = [&whole](size_t offset, const void* value, size_t n) {
        std::string s = whole;
        std::memcpy(&s[offset], value, n);
        return s;
    };
    const LONG zero = 0, minusFour = -4;
    const DWORD odd = 20;
    std::string compressed = whole;
    const DWORD rle8 = BI_RLE8, rleSize = 100;
    // The length of compressed rows does not follow from width and height, so the header's image
    // size is what counts: 54 + 100 = 154 bytes are enough and 153 are not.
    std::memcpy(&compressed[30], &rle8, 4);
    std::memcpy(&compressed[34], &rleSize, 4);

    // The bytes read and the file's size are separate inputs, so a case can claim 4000 bytes
    // without supplying them. Text and an empty file are not defective: the check condemns only
    // what starts as a bitmap and then falls short.
    struct Case { const char* what; std::string head; ULONGLONG fileSize; bool defective; };
    const Case cases[] = {
        {"whole file", whole, 182, false},
        {"longer than needed", whole, 4000, false},
        {"one byte short", whole, 181, true},
        {"cut in the pixels", whole, 100, true},
        {"cut in the info header", whole.substr(0, 40), 40, true},
        {"only the signature", whole.substr(0, 2), 2, true},
        {"zero width", with(18, &zero, 4), 182, true},
        {"zero height", with(22, &zero, 4), 182, true},
        {"top-down, whole", with(22, &minusFour, 4), 182, false},
        {"top-down, short", with(22, &minusFour, 4), 150, true},
        {"compressed, size from the header", compressed, 154, false},
        {"compressed, short", compressed, 153, true},
        {"unknown header size", with(14, &odd, 4), 182, true},
        {"not a bitmap", "plain text, not a picture", 25, false},
        {"empty file", "", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.defective, SkinFileDefective(reinterpret_cast<const BYTE*>(c.head.data()), c.head.size(),
                                                 c.fileSize)) << c.what;
    }

    // A core header (12 bytes) of 10 x 4 at 24 bits: pixels from byte 26.
    std::string coreFile = whole.substr(0, 14);
    const DWORD core = sizeof(BITMAPCOREHEADER);
    // Width, height, planes and bit count are 16-bit values in a core header: 4 bytes of size and
    // 8 of fields make the 12.
    const WORD coreFields[] = {10, 4, 1, 24};
    coreFile.append(reinterpret_cast<const char*>(&core), 4);
    coreFile.append(reinterpret_cast<const char*>(coreFields), sizeof(coreFields));
    // The file header copied from whole still gives the pixel offset for the longer info header,
    // so it is set to 14 + 12 = 26. The 4 rows of 32 bytes then end at byte 154, the border the
    // two checks test.
    const DWORD coreOff = 26;
    std::memcpy(&coreFile[10], &coreOff, 4);
    const BYTE* head = reinterpret_cast<const BYTE*>(coreFile.data());
    EXPECT_FALSE(SkinFileDefective(head, coreFile.size(), 26 + 128));
    EXPECT_TRUE(SkinFileDefective(head, coreFile.size(), 26 + 127));
}

TEST(SkinFile, HugeDeclaredSizeIsDefective)
{
    std::string head = skintest::BmpFileBytes(Picture(1, 1, 0)).substr(0, kSkinFileHeadSize);
    // (2^31 - 1) x 4 x (2^31 - 1) is 2^64 - 2^34 + 4. Cut to 32 bits that leaves 4, which would
    // seem to fit the file, and as a signed 64-bit number it is negative. The size must be
    // computed without either wrap to be found too large.
    const LONG big = 0x7FFFFFFF;
    const WORD bits = 32;
    std::memcpy(&head[18], &big, 4);
    std::memcpy(&head[22], &big, 4);
    std::memcpy(&head[28], &bits, 2);
    EXPECT_TRUE(SkinFileDefective(reinterpret_cast<const BYTE*>(head.data()), head.size(), 0xFFFFFFFFull));
}

TEST(SkinButtonLayout, PlaceFace)
{
    struct Case {
        const char* what;
        BOOL caption;
        RECT item;
        BOOL pressed;
        int cx, cy;
        int left, top;       // face
        int captionLeft;     // caption rectangle's left after placement
    };
    // Without a caption the face is centred: (84 - 40) / 2 = 22 and (33 - 24) / 2 = 4. Division
    // goes toward zero, so a 91-wide face starts at -7 / 2 = -3. With a caption the face starts 3
    // pixels in and the caption's left moves to its right edge, 3 + 20 = 23. Pressing shifts the
    // face by one pixel but not the caption rectangle.
    const Case cases[] = {
        {"24-high face in a 33-high button", FALSE, {0, 0, 84, 33}, FALSE, 40, 24, 22, 4, 0},
        {"pressed moves it one pixel", FALSE, {0, 0, 84, 33}, TRUE, 40, 24, 23, 5, 0},
        {"7 pixels wider than the button", FALSE, {0, 0, 84, 33}, FALSE, 91, 24, -3, 4, 0},
        {"wider and pressed", FALSE, {0, 0, 84, 33}, TRUE, 91, 24, -2, 5, 0},
        {"taller than the button", FALSE, {0, 0, 84, 33}, FALSE, 40, 40, 22, -3, 0},
        {"odd leftover rounds down", FALSE, {0, 0, 85, 34}, FALSE, 40, 24, 22, 5, 0},
        {"item rectangle not at 0", FALSE, {10, 20, 94, 53}, FALSE, 40, 24, 32, 24, 10},
        {"with a caption", TRUE, {0, 0, 84, 33}, FALSE, 20, 16, 3, 8, 23},
        {"with a caption, pressed", TRUE, {0, 0, 84, 33}, TRUE, 20, 16, 4, 9, 23},
        {"with a caption, not at 0", TRUE, {10, 20, 94, 53}, FALSE, 20, 16, 13, 28, 33},
    };
    for (const Case& c : cases) {
        // The caption rectangle is both input and output: it starts as the whole item, and only
        // its left side may change.
        RECT caption = c.item;
        RECT face = {};
        PlaceFace(c.caption, c.item, caption, c.pressed, c.cx, c.cy, face);
        EXPECT_EQ(c.left, face.left) << c.what;
        EXPECT_EQ(c.top, face.top) << c.what;
        EXPECT_EQ(c.captionLeft, caption.left) << c.what;
        EXPECT_TRUE(caption.top == c.item.top && caption.right == c.item.right && caption.bottom == c.item.bottom)
            << c.what;
    }
}

TEST(SkinButtonLayout, CaptionOffsetCentresTheMeasuredBlock)
{
    struct Case { RECT area; RECT measured; LONG dx, dy; };
    // The offset is half of the difference in size, so moving both rectangles by (1, 1) changes
    // nothing. For an oversized block -7 / 2 must give -3 and -3 / 2 must give -1; an arithmetic
    // shift would give -4 and -2.
    const Case cases[] = {
        {{0, 0, 80, 26}, {0, 0, 30, 13}, 25, 6},
        {{1, 1, 81, 27}, {1, 1, 31, 14}, 25, 6},
        {{0, 0, 80, 26}, {0, 0, 80, 26}, 0, 0},
        {{0, 0, 30, 10}, {0, 0, 37, 13}, -3, -1},    // wider than the area: toward zero
        {{0, 0, 30, 10}, {0, 0, 31, 26}, 0, -8},
    };
    for (const Case& c : cases) {
        POINT d = CaptionOffset(c.area, c.measured);
        EXPECT_EQ(c.dx, d.x) << c.area.right << "x" << c.area.bottom;
        EXPECT_EQ(c.dy, d.y) << c.area.right << "x" << c.area.bottom;
    }
}

// Which colour each pixel of a rectangle's edge takes: 'A' top and left,
// 'B' right and bottom (with the top-right and bottom-left corners), '.'
// none, '!' both strokes.
// Which face, colours and edge a button draws in which state.
TEST(SkinButtonLayout, LookInEachState)
{
    struct Case { ButtonState state; ButtonLook look; const char* what; };
    // Hot or pressed selects the hot face and colours, and pressed also makes the edge sunken. A
    // missing rest face borrows the hot face but keeps the rest colours. The braces fill both
    // structs by position, so reordering their members would change what these cases mean.
    const Case cases[] = {
        {{false, false, false, true, true}, {false, SKC_FILL_REST, SKC_TEXT_REST, false, false, false}, "at rest"},
        {{false, false, false, false, true}, {true, SKC_FILL_REST, SKC_TEXT_REST, false, false, false},
         "at rest without a rest face: the hot face"},
        {{true, false, false, true, true}, {true, SKC_FILL_HOT, SKC_TEXT_HOT, true, false, false}, "hot: raised"},
        {{false, true, false, true, true}, {true, SKC_FILL_HOT, SKC_TEXT_HOT, true, true, false},
         "pressed, the pointer gone: sunken"},
        {{true, true, false, true, true}, {true, SKC_FILL_HOT, SKC_TEXT_HOT, true, true, false}, "hot and pressed"},
        {{true, false, false, true, false}, {true, SKC_FILL_HOT, SKC_TEXT_HOT, false, false, false},
         "hot with the edge turned off"},
        {{false, false, true, true, true}, {false, SKC_FILL_REST, SKC_TEXT_REST, false, false, true},
         "grayed: embossed caption, rest face"},
    };
    for (const Case& c : cases) {
        const ButtonLook look = LookOf(c.state);
        EXPECT_EQ(c.look.hotFace, look.hotFace) << c.what;
        EXPECT_EQ(c.look.fillRole, look.fillRole) << c.what;
        EXPECT_EQ(c.look.textRole, look.textRole) << c.what;
        EXPECT_EQ(c.look.edge, look.edge) << c.what;
        EXPECT_EQ(c.look.sunken, look.sunken) << c.what;
        EXPECT_EQ(c.look.embossed, look.embossed) << c.what;
    }
}

TEST(SkinButtonLayout, EdgeStrokes)
{
    struct Case { RECT rect; const char* pixels; };
    // The expected maps hold no '!', so strokes that overlap fail. A single pixel belongs to 'B'
    // alone, and the last rectangle shows that strokes are placed in the caller's coordinates.
    const Case cases[] = {
        {{0, 0, 5, 4}, "AAAAB"
                       "A...B"
                       "A...B"
                       "BBBBB"},
        {{0, 0, 2, 2}, "AB"
                       "BB"},
        {{0, 0, 1, 1}, "B"},
        {{3, 2, 6, 5}, "AAB"
                       "A.B"
                       "BBB"},
    };
    for (const Case& c : cases) {
        EdgeStrokes e = EdgeFor(c.rect);
        std::string got;
        for (int y = c.rect.top; y < c.rect.bottom; ++y) {
            for (int x = c.rect.left; x < c.rect.right; ++x) {
                POINT p = {x, y};
                // PtInRect leaves out the right and bottom sides, so a stroke that is an empty
                // rectangle covers no pixel. The 1 x 1 case depends on this.
                bool a = PtInRect(&e.a[0], p) || PtInRect(&e.a[1], p);
                bool b = PtInRect(&e.b[0], p) || PtInRect(&e.b[1], p);
                got += a && b ? '!' : (b ? 'B' : (a ? 'A' : '.'));
            }
        }
        EXPECT_EQ(c.pixels, got) << c.rect.right - c.rect.left << "x" << c.rect.bottom - c.rect.top;
    }
}

}  // namespace
