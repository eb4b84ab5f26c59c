#include "skin/SkinRegion.h"

#include <cstring>

// A block always has room for the next rectangle: a bitmap without rows
// asks for none, and gets one that is never used.
RegionBlock::RegionBlock(DWORD room)
{
    if (!MakeRoom(room ? room : 1))
        return;
    RGNDATAHEADER* h = Header();
    h->dwSize = sizeof(RGNDATAHEADER);
    h->iType = RDH_RECTANGLES;
}

// The rectangles go in at the end, as many as there is room for; a full
// block is then copied into a larger one (GrownRoom), and the rest follow.
// So the block is never full after a call, and each growth happens at the
// same rectangle as with one call per rectangle. Only a block that ran out
// of memory is ever full here, and it takes no more.
void RegionBlock::Append(const RECT* rects, DWORD n)
{
    while (n > 0) {
        const DWORD count = m_nCount;
        const DWORD free = m_nRoom - count;
        if (free == 0)
            return;
        const DWORD take = n < free ? n : free;
        std::memcpy(m_block.GetData() + sizeof(RGNDATAHEADER) + static_cast<size_t>(count) * sizeof(RECT), rects,
                    static_cast<size_t>(take) * sizeof(RECT));
        m_nCount = count + take;
        Header()->nCount = count + take;
        rects += take;
        n -= take;
        if (take < free)
            return;
        // The larger block takes the rectangles by one copy; only the room
        // past them is zeroed.
        if (MakeRoom(GrownRoom(m_nRoom)))
            ++m_nGrowths;
    }
}

// Doubling keeps the copies of a block that ends with n rectangles under 2n
// in all, so an outline of many runs per row costs time linear in its
// rectangles; the 40 lets a small block skip a string of tiny steps. A room
// never exceeds kMostRects (below), so the sum cannot wrap.
size_t RegionBlock::GrownRoom(size_t room)
{
    return room + (room < kGrowBy ? kGrowBy : room);
}

// The most rectangles a block can count (DWORD) and a size_t can measure.
constexpr size_t kBytesMost = (static_cast<size_t>(-1) - sizeof(RGNDATAHEADER)) / sizeof(RECT);
constexpr size_t kMostRects = kBytesMost < 0xFFFFFFFFu ? kBytesMost : 0xFFFFFFFFu;

bool RegionBlock::MakeRoom(size_t rects)
{
    if (rects > kMostRects || !m_block.SetSize(sizeof(RGNDATAHEADER) + rects * sizeof(RECT))) {
        m_bOutOfMemory = true;
        return false;
    }
    m_nRoom = static_cast<DWORD>(rects);
    return true;
}

RECT RegionBlock::At(DWORD i) const
{
    RECT rc;
    std::memcpy(&rc, m_block.GetData() + sizeof(RGNDATAHEADER) + i * sizeof(RECT), sizeof(RECT));
    return rc;
}

DWORD SkinKeyForBits(COLORREF clrKey, int bitCount)
{
    DWORD r = GetRValue(clrKey), g = GetGValue(clrKey), b = GetBValue(clrKey);
    if (bitCount == 16)
        return ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3);
    return (clrKey & 0xFF000000) | (r << 16) | (g << 8) | b;
}

bool SkinDepthAllowed(int planes, int bitsPerPixel)
{
    return planes * bitsPerPixel > 4;
}

namespace {

// The first pixel from x on whose opaque(x) is kOpaque, or width. Unrolled,
// four pixels a round keep the bounds test out of the way of the
// comparisons.
template <bool kOpaque, bool kUnrolled, typename Opaque>
int FindPixel(int x, int width, Opaque opaque)
{
    for (; kUnrolled && x + 4 <= width; x += 4) {
        if (opaque(x) == kOpaque)
            return x;
        if (opaque(x + 1) == kOpaque)
            return x + 1;
        if (opaque(x + 2) == kOpaque)
            return x + 2;
        if (opaque(x + 3) == kOpaque)
            return x + 3;
    }
    for (; x < width; ++x) {
        if (opaque(x) == kOpaque)
            return x;
    }
    return width;
}

// Appends one rectangle per run of opaque pixels in a row. opaque(x) is the
// one comparison each pixel gets: the search for a run's first pixel stops
// at it, and the search for its end goes on from the pixel after it. The
// rectangles gather on the stack and go into the block kBatch at a time, so
// a row of many short runs pays for one copy and one count update per
// batch rather than per run.
template <bool kUnrolled, typename Opaque>
void ScanRow(int width, int y, Opaque opaque, RegionBlock& out)
{
    constexpr DWORD kBatch = 64;
    RECT batch[kBatch];
    DWORD n = 0;
    for (int x = FindPixel<true, kUnrolled>(0, width, opaque); x < width;
         x = FindPixel<true, kUnrolled>(x, width, opaque)) {
        const int start = x;
        x = FindPixel<false, kUnrolled>(x + 1, width, opaque);
        batch[n++] = RECT{start, y, x, y + 1};
        if (n == kBatch) {
            out.Append(batch, n);
            n = 0;
        }
    }
    if (n > 0)
        out.Append(batch, n);
}

// All rows, top to bottom, each through rowScan(row, y); the scan stops
// after the row that leaves more than maxRects rectangles in the block or
// runs it out of memory.
template <typename RowScan>
void ScanRows(const SkinPixels& px, RegionBlock& out, DWORD maxRects, RowScan rowScan)
{
    for (int y = 0; y < px.height; ++y) {
        rowScan(px.bits + static_cast<size_t>(px.height - 1 - y) * static_cast<size_t>(px.stride), y);
        if (out.Count() > maxRects || out.OutOfMemory())
            return;
    }
}

}  // namespace

// One loop per pixel format, each with its own comparison. At 24 bits only
// the pixel's three bytes count; at 8 and 32 bits the whole 32-bit value
// does, its fourth byte included: at 8 bits through a table of the 256
// palette entries, each already compared with the key. Rows of 32 bits,
// what the display gives at depths of 24 and 32 bits, take the unrolled
// search; the other depths, rare, the plain one, which is smaller.
bool ScanSkinRows(const SkinPixels& px, DWORD key, RegionBlock& out, DWORD maxRects)
{
    if (px.bitCount != 8 && px.bitCount != 16 && px.bitCount != 24 && px.bitCount != 32)
        return false;
    if (px.bitCount == 8 && !px.palette)
        return false;
    if (px.width < 0 || px.height < 0 || !px.bits)
        return false;
    const long long rowBytes = static_cast<long long>(px.width) * (px.bitCount / 8);
    if (px.stride < rowBytes || static_cast<long long>(px.stride) * px.height > static_cast<long long>(px.size))
        return false;

    const int width = px.width;
    switch (px.bitCount) {
    case 8: {
        bool opaqueEntry[256];
        for (int i = 0; i < 256; ++i)
            opaqueEntry[i] = px.palette[i] != key;
        ScanRows(px, out, maxRects, [&](const BYTE* row, int y) {
            ScanRow<false>(width, y, [&](int x) { return opaqueEntry[row[x]]; }, out);
        });
        break;
    }
    case 16:
        ScanRows(px, out, maxRects, [&](const BYTE* row, int y) {
            ScanRow<false>(width, y, [&](int x) {
                WORD v;
                std::memcpy(&v, row + 2 * x, 2);
                return v != key;
            }, out);
        });
        break;
    case 24:
        ScanRows(px, out, maxRects, [&](const BYTE* row, int y) {
            ScanRow<false>(width, y, [&](int x) {
                const BYTE* p = row + 3 * x;
                return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16)) != key;
            }, out);
        });
        break;
    default:
        ScanRows(px, out, maxRects, [&](const BYTE* row, int y) {
            ScanRow<true>(width, y, [&](int x) {
                DWORD v;
                std::memcpy(&v, row + 4 * x, 4);
                return v != key;
            }, out);
        });
        break;
    }
    return true;
}

size_t SkinPixelBufferSize(const BITMAPINFOHEADER& hdr)
{
    const long long stride = ((static_cast<long long>(hdr.biWidth) * hdr.biBitCount + 31) / 32) * 4;
    const long long rows = hdr.biHeight < 0 ? -static_cast<long long>(hdr.biHeight) : hdr.biHeight;
    long long size = stride * rows;
    if (size < static_cast<long long>(hdr.biSizeImage))
        size = hdr.biSizeImage;
    size += 4;
    if (size <= 0 || size > 0x7FFFFFFF)
        return 0;
    return static_cast<size_t>(size);
}

int SkinRowStride(LONG widthBytes)
{
    return (widthBytes + 3) & ~3;
}
