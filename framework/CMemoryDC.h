// A memory device context with one bitmap selected into it for as long as
// the object holds it. Made compatible with a given context (or the
// screen's, for null), it selects the bitmap in; released or destroyed, it
// selects the context's original bitmap back and deletes the context. The
// bitmap stays its owner's: declare that owner before the guard, so that
// the bitmap outlives the context that shows it.
#pragma once
#include <windows.h>

class CMemoryDC {
public:
    CMemoryDC() = default;
    CMemoryDC(HDC hdcLike, HGDIOBJ hBitmap) { Create(hdcLike, hBitmap); }
    ~CMemoryDC() { Release(); }
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;

    // Replaces what the object held. False when no context could be made.
    bool Create(HDC hdcLike, HGDIOBJ hBitmap);
    void Release();

    operator HDC() const { return m_hDC; }

private:
    HDC m_hDC = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
};
