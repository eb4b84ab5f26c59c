// Pictures with known pixels for the skin tests: built in memory, written
// as BMP files, and read back from GDI bitmaps.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace skintest {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kNearRed = RGB(254, 0, 0);

// Top-down COLORREF pixels.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> px;

    Picture() = default;
    Picture(int w, int h, COLORREF fill) : width(w), height(h), px(static_cast<size_t>(w) * h, fill) {}
    COLORREF At(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
    void Set(int x, int y, COLORREF c) { px[static_cast<size_t>(y) * width + x] = c; }
    void Fill(const RECT& r, COLORREF c);
};

// The bytes of a 24-bit bottom-up BMP file of the picture.
std::string BmpFileBytes(const Picture& pic);
// The picture of a bitmap, read at 32 bits per pixel.
Picture ReadBitmap(HBITMAP hBitmap);
// A bitmap resource of this program, as LoadImageA gives it.
Picture ReadResourceBitmap(UINT id);

}  // namespace skintest
