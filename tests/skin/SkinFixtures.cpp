/*
 * Turns pictures into BMP file bytes and GDI bitmaps back into pictures, so a test can feed a skin
 * in and compare pixels coming out. Both directions convert between the top-down COLORREF order of
 * Picture and the blue-first byte order of device-independent bitmaps. No state is kept between
 * calls.
 */
#include "tests/skin/SkinFixtures.h"

namespace skintest {

void Picture::Fill(const RECT& r, COLORREF c)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            Set(x, y, c);
}

std::string BmpFileBytes(const Picture& pic)
{
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets a
    // stride of 16.
    const int stride = (pic.width * 3 + 3) & ~3;
    const DWORD bitsSize = static_cast<DWORD>(stride * pic.height);
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = fh.bfOffBits + bitsSize;
    ih.biSize = sizeof(ih);
    ih.biWidth = pic.width;
    ih.biHeight = pic.height;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = bitsSize;

    std::string out(reinterpret_cast<const char*>(&fh), sizeof(fh));
    out.append(reinterpret_cast<const char*>(&ih), sizeof(ih));
    std::string row(static_cast<size_t>(stride), '\0');
    // A positive biHeight means the bottom row comes first in the file. Padding bytes stay zero,
    // as the loop writes only the first three bytes per pixel.
    for (int y = pic.height - 1; y >= 0; --y) {
        for (int x = 0; x < pic.width; ++x) {
            COLORREF c = pic.At(x, y);
            row[3 * x] = static_cast<char>(GetBValue(c));
            row[3 * x + 1] = static_cast<char>(GetGValue(c));
            row[3 * x + 2] = static_cast<char>(GetRValue(c));
        }
        out += row;
    }
    return out;
}

Picture ReadBitmap(HBITMAP hBitmap)
{
    BITMAP bm = {};
    // A null or invalid handle ends here as an empty 0x0 picture, which ReadResourceBitmap relies
    // on when loading fails.
    if (!GetObjectA(hBitmap, sizeof(bm), &bm))
        return Picture();
    Picture pic(bm.bmWidth, bm.bmHeight, 0);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = bm.bmWidth;
    // The negative height asks for top-down rows, so bits and px share one index.
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<DWORD> bits(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
    HDC hdc = GetDC(nullptr);
    GetDIBits(hdc, hBitmap, 0, static_cast<UINT>(bm.bmHeight), bits.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, hdc);
    for (size_t i = 0; i < bits.size(); ++i) {
        DWORD v = bits[i];
        // A 32-bit pixel holds red in bits 16 to 23, a COLORREF in the lowest byte: 0x00FF0000
        // becomes 0x000000FF.
        pic.px[i] = RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
    return pic;
}

Picture ReadResourceBitmap(UINT id)
{
    HBITMAP h = static_cast<HBITMAP>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    Picture pic = ReadBitmap(h);
    if (h)
        DeleteObject(h);
    return pic;
}

}  // namespace skintest
