/*
 * Loads and creates bitmaps through Attach, which deletes the bitmap held before only once the new
 * handle is known to be good; a failed load keeps the old one.
 */
#include "framework/CBitmap.h"
#include "framework/CWinApp.h"

BOOL CBitmap::LoadBitmap(UINT nID)
{
    return Attach(::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nID)));
}

BOOL CBitmap::Attach(HBITMAP h)
{
    if (!h)
        return FALSE;
    DeleteObject();
    m_hBitmap = h;
    return TRUE;
}

HBITMAP CBitmap::Detach()
{
    HBITMAP h = m_hBitmap;
    // Cleared without deleting, so the caller now owns the bitmap.
    m_hBitmap = nullptr;
    return h;
}

BOOL CBitmap::DeleteObject()
{
    if (!m_hBitmap)
        return FALSE;
    ::DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    return TRUE;
}

BOOL CBitmap::CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    return Attach(::CreateCompatibleBitmap(hdc, cx, cy));
}
