/*
 * Copies a rectangle of the screen through a memory bitmap into one buffer of 24-bit rows, all in
 * the constructor. The pixel lookup and the BMP writer then work from that buffer and the size
 * alone, so both depend on its layout: bottom row first, blue-green-red, rows padded. An empty or
 * inverted rectangle gives size 0 and no buffer, and both turn it away.
 */
#include "tests/engine/Screenshot.h"

namespace enginetest {

ScreenCapture::ScreenCapture(const RECT& r) : m_width(r.right - r.left), m_height(r.bottom - r.top)
{
    if (m_width <= 0 || m_height <= 0) {
        m_width = m_height = 0;
        return;
    }
    // A DIB row ends on a four-byte boundary: width 5 needs 15 bytes and takes 16.
    m_stride = (m_width * 3 + 3) & ~3;
    m_bits.assign(static_cast<size_t>(m_stride) * m_height, 0);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, m_width, m_height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, m_width, m_height, screen, r.left, r.top, SRCCOPY);
    // GetDIBits requires a bitmap that is not selected into a device context, so it comes out
    // first.
    SelectObject(memory, old);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = m_width;
    info.bmiHeader.biHeight = m_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(m_height), m_bits.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

COLORREF ScreenCapture::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return CLR_INVALID;
    // A positive biHeight stores the last row first: with height 10, y 0 is read from row 9.
    const BYTE* p = &m_bits[static_cast<size_t>(m_height - 1 - y) * m_stride + static_cast<size_t>(x) * 3];
    return RGB(p[2], p[1], p[0]);
}

bool ScreenCapture::SaveBmp(const std::string& path) const
{
    if (m_bits.empty())
        return false;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(m_bits.size());
    info.biSize = sizeof info;
    info.biWidth = m_width;
    info.biHeight = m_height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = static_cast<DWORD>(m_bits.size());
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    bool ok = WriteFile(out, &file, sizeof file, &n, nullptr) && WriteFile(out, &info, sizeof info, &n, nullptr) &&
              WriteFile(out, m_bits.data(), static_cast<DWORD>(m_bits.size()), &n, nullptr);
    CloseHandle(out);
    return ok;
}

}  // namespace enginetest
