// The outline of a skin: the rows of a bitmap's pixels scanned into one
// rectangle per run of non-key pixels, collected in a region-data block
// that ExtCreateRegion takes as it is.
#pragma once
#include <windows.h>
#include <cstddef>
#include "framework/CPlainArray.h"

// Pixel rows as GetDIBits delivers them: bottom-up, each row `stride`
// bytes. `palette` (256 entries, read as 32-bit values) is used at 8 bits.
struct SkinPixels {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    int stride = 0;
    const BYTE* bits = nullptr;
    size_t size = 0;
    const DWORD* palette = nullptr;
};

// A region-data block (RGNDATA: 32-byte header, then 16 bytes per
// rectangle) that starts with room for a given number of rectangles and,
// when full, grows to GrownRoom of its room (twice as much, at least 40
// more), copying what it holds into the larger block.
// When the memory for the first block or for a larger one is not there,
// the block keeps what it holds, takes no more and says so (OutOfMemory).
class RegionBlock {
public:
    explicit RegionBlock(DWORD room);

    // Appends n rectangles, as n appends of one would.
    void Append(const RECT* rects, DWORD n);

    DWORD Count() const { return m_nCount; }
    DWORD Room() const { return m_nRoom; }
    // How many times the block was copied into a larger one.
    DWORD Growths() const { return m_nGrowths; }
    bool OutOfMemory() const { return m_bOutOfMemory; }
    RECT At(DWORD i) const;

    const RGNDATA* Data() const { return reinterpret_cast<const RGNDATA*>(m_block.GetData()); }
    DWORD Size() const { return static_cast<DWORD>(sizeof(RGNDATAHEADER) + Count() * sizeof(RECT)); }

    // The room after a growth from `room`.
    static size_t GrownRoom(size_t room);

    static constexpr DWORD kGrowBy = 40;

private:
    // Room for rects rectangles after the header, the ones held kept; false
    // (and OutOfMemory) when the memory is not there.
    bool MakeRoom(size_t rects);
    RGNDATAHEADER* Header() { return reinterpret_cast<RGNDATAHEADER*>(m_block.GetData()); }

    CPlainArray<BYTE> m_block;
    DWORD m_nCount = 0;
    DWORD m_nRoom = 0;
    DWORD m_nGrowths = 0;
    bool m_bOutOfMemory = false;
};

// The size of the buffer GetDIBits fills for hdr, the header its first
// call reported: the image size the header gives, but never less than the
// rows it writes for that header (each padded to 4 bytes, bottom-up or
// top-down), plus four spare bytes past the last pixel. 0 for a size no
// buffer can have (more than 2 GB).
size_t SkinPixelBufferSize(const BITMAPINFOHEADER& hdr);

// The distance between the rows the scan walks: the bitmap's own bytes per
// row (BITMAP::bmWidthBytes, even), rounded up to a multiple of 4 as
// GetDIBits lays rows out.
int SkinRowStride(LONG widthBytes);

// The key as it appears in pixel data of the given bit count: at 8, 24 and
// 32 bits the COLORREF with red and blue swapped (0x00RRGGBB), at 16 bits
// packed 5-6-5 whatever layout the display uses.
DWORD SkinKeyForBits(COLORREF clrKey, int bitCount);

// Skins need more than 16 colours (planes x bits per pixel above 4).
bool SkinDepthAllowed(int planes, int bitsPerPixel);

// Scans the rows top to bottom, left to right, and appends one rectangle
// one row high per run of pixels that differ from `key` (already converted
// by SkinKeyForBits). Returns false, appending nothing, when the geometry
// is not one of 8, 16, 24 or 32 bits or the rows do not fit in `size`.
// Once a row leaves more than maxRects rectangles in the block, or the
// block runs out of memory, the scan stops there (and returns true): the
// outline is past use (no window takes a region of that many rectangles),
// and the scan need not spend time and memory on the rest.
bool ScanSkinRows(const SkinPixels& px, DWORD key, RegionBlock& out, DWORD maxRects = 0xFFFFFFFF);
