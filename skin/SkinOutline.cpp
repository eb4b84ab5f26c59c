#include "skin/SkinOutline.h"
#include "skin/SkinRegion.h"
#include "framework/CPlainArray.h"

namespace {

// Header room for GetDIBits: the 40-byte header and either three colour
// masks or, at 8 bits, 256 colour-table entries.
constexpr size_t kHeaderWithPalette = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);

// The display's information context for the life of the object.
struct InfoContext {
    InfoContext() : hdc(CreateICA("DISPLAY", nullptr, nullptr, nullptr)) {}
    ~InfoContext() { DeleteDC(hdc); }
    InfoContext(const InfoContext&) = delete;
    InfoContext& operator=(const InfoContext&) = delete;
    HDC hdc;
};

}  // namespace

// Reads the bitmap back in the display's own format and scans it row by
// row. The pixel buffer has four spare bytes past the image, and is never
// smaller than the rows GetDIBits writes for the header it reported.
//
// Under Wine a window region of more than about 32,000 rectangles makes the
// X server reject it and the process dies in SetWindowRgn; one of 150,000
// takes ExtCreateRegion more than a minute. An outline needing more than
// kMaxRegionRects rectangles is therefore treated as one the system refused:
// the window keeps its rectangle, sized and painted from the skin.
HRGN RegionFromSkin(HBITMAP hSkin, COLORREF clrKey, bool& bOutOfMemory)
{
    bOutOfMemory = false;
    BITMAP bm = {};
    GetObjectA(hSkin, sizeof(bm), &bm);

    union {
        BITMAPINFO info;
        BYTE bytes[kHeaderWithPalette];
    } header = {};
    header.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    CPlainArray<BYTE> pixels;
    {
        InfoContext ic;
        GetDIBits(ic.hdc, hSkin, 0, static_cast<UINT>(bm.bmHeight), nullptr, &header.info, DIB_RGB_COLORS);
        const size_t size = SkinPixelBufferSize(header.info.bmiHeader);
        if (size == 0 || !pixels.SetSize(size)) {
            bOutOfMemory = true;
            return nullptr;
        }
        GetDIBits(ic.hdc, hSkin, 0, static_cast<UINT>(header.info.bmiHeader.biHeight), pixels.GetData(),
                  &header.info, DIB_RGB_COLORS);
    }

    const BITMAPINFOHEADER& hdr = header.info.bmiHeader;
    SkinPixels px;
    px.width = hdr.biWidth;
    px.height = hdr.biHeight;
    px.bitCount = hdr.biBitCount;
    px.stride = SkinRowStride(bm.bmWidthBytes);
    px.bits = pixels.GetData();
    px.size = pixels.GetSize();
    if (hdr.biBitCount == 8)
        px.palette = reinterpret_cast<const DWORD*>(header.bytes + sizeof(BITMAPINFOHEADER));

    RegionBlock block(hdr.biHeight > 0 ? static_cast<DWORD>(hdr.biHeight) : 0);
    const bool scanned = ScanSkinRows(px, SkinKeyForBits(clrKey, hdr.biBitCount), block, kMaxRegionRects);
    if (block.OutOfMemory()) {
        bOutOfMemory = true;
        return nullptr;
    }
    if (!scanned || block.Count() > kMaxRegionRects)
        return nullptr;
    return ExtCreateRegion(nullptr, block.Size(), block.Data());
}
