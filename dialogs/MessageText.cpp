/*
 * Draws wrapped text with GDI, and leaves the context's text colour and background mode changed.
 */
#include "dialogs/MessageText.h"

void DrawMessageText(HDC hdc, const CString& text, const RECT& box)
{
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(255, 255, 255));
    RECT rc = box;
    DrawTextA(hdc, text, text.GetLength(), &rc, DT_WORDBREAK);
}
