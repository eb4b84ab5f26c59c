/*
 * Releases the earlier context before making a new one, so after a failed Create the object holds
 * no context at all.
 */
#include "framework/CMemoryDC.h"

bool CMemoryDC::Create(HDC hdcLike, HGDIOBJ hBitmap)
{
    Release();
    m_hDC = CreateCompatibleDC(hdcLike);
    if (!m_hDC)
        return false;
    m_hOldBitmap = SelectObject(m_hDC, hBitmap);
    return true;
}

void CMemoryDC::Release()
{
    if (!m_hDC)
        return;
    if (m_hOldBitmap)
        SelectObject(m_hDC, m_hOldBitmap);
    DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_hOldBitmap = nullptr;
}
