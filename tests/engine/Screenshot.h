// A rectangle of the screen as 24-bit pixels, written out as a BMP file.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace enginetest {

class ScreenCapture {
public:
    // BitBlt from the screen's DC: what the X server shows there now.
    explicit ScreenCapture(const RECT& screenRect);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // (x, y) from the rectangle's top left; CLR_INVALID outside it.
    COLORREF At(int x, int y) const;
    // A BITMAPFILEHEADER, a BITMAPINFOHEADER and the rows, bottom-up.
    bool SaveBmp(const std::string& path) const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    std::vector<BYTE> m_bits;
};

}  // namespace enginetest
