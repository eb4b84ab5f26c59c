#include "dialogs/SkinRegion.h"

#include <cstring>

// A block always has room for the next rectangle: a bitmap without rows
// asks for none, and gets one that is never used.
RegionBlock::RegionBlock(DWORD room)
    : m_block(sizeof(RGNDATAHEADER) + (room ? room : 1) * sizeof(RECT)), m_nRoom(room ? room : 1)
{
    RGNDATAHEADER* h = Header();
    h->dwSize = sizeof(RGNDATAHEADER);
    h->iType = RDH_RECTANGLES;
}

// The rectangle goes in at the end; a full block is then copied into one
// with room for 40 more, so the next append always fits.
void RegionBlock::Append(const RECT& rc)
{
    DWORD n = Header()->nCount;
    std::memcpy(m_block.data() + sizeof(RGNDATAHEADER) + n * sizeof(RECT), &rc, sizeof(RECT));
    Header()->nCount = n + 1;
    if (n + 1 < m_nRoom)
        return;
    std::vector<BYTE> larger(sizeof(RGNDATAHEADER) + (m_nRoom + kGrowBy) * sizeof(RECT));
    std::memcpy(larger.data(), m_block.data(), sizeof(RGNDATAHEADER) + (n + 1) * sizeof(RECT));
    m_block.swap(larger);
    m_nRoom += kGrowBy;
    ++m_nGrowths;
}

RECT RegionBlock::At(DWORD i) const
{
    RECT rc;
    std::memcpy(&rc, m_block.data() + sizeof(RGNDATAHEADER) + i * sizeof(RECT), sizeof(RECT));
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

DWORD Read32(const BYTE* p)
{
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

// One comparison per pixel, in the pixel's own format. At 24 bits only the
// pixel's three bytes count; at 8 and 32 bits the whole 32-bit value does,
// its fourth byte included.
bool IsOpaque(const SkinPixels& px, const BYTE* row, int x, DWORD key)
{
    switch (px.bitCount) {
    case 8:
        return px.palette[row[x]] != key;
    case 16:
        return static_cast<DWORD>(row[2 * x] | (row[2 * x + 1] << 8)) != key;
    case 24: {
        const BYTE* p = row + 3 * x;
        return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16)) != key;
    }
    default:
        return Read32(row + 4 * x) != key;
    }
}

}  // namespace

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

    for (int y = 0; y < px.height; ++y) {
        const BYTE* row = px.bits + static_cast<size_t>(px.height - 1 - y) * static_cast<size_t>(px.stride);
        bool inRun = false;
        int start = 0;
        for (int x = 0; x < px.width; ++x) {
            bool opaque = IsOpaque(px, row, x, key);
            if (!inRun && opaque) {
                inRun = true;
                start = x;
            } else if (inRun && !opaque) {
                inRun = false;
                out.Append(RECT{start, y, x, y + 1});
            }
        }
        if (inRun)
            out.Append(RECT{start, y, px.width, y + 1});
        if (out.Count() > maxRects)
            break;
    }
    return true;
}
