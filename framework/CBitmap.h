// Owns one GDI bitmap.
#pragma once
#include <windows.h>

// Deletes the bitmap it holds on destruction, so copying is barred to prevent a double delete;
// Detach gives the handle away, while GetSafeHandle only lends it.
class CBitmap {
public:
    CBitmap() = default;
    ~CBitmap() { DeleteObject(); }
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    BOOL LoadBitmap(UINT nID);
    BOOL Attach(HBITMAP h);
    HBITMAP Detach();
    BOOL DeleteObject();
    BOOL CreateCompatibleBitmap(HDC hdc, int cx, int cy);

    HBITMAP GetSafeHandle() const { return m_hBitmap; }
    operator HBITMAP() const { return m_hBitmap; }

private:
    HBITMAP m_hBitmap = nullptr;
};
