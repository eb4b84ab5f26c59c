/*
 * Answers a reflected WM_DRAWITEM with TRUE after DrawItem; other messages stay unhandled.
 */
#include "framework/CButton.h"

bool CButton::OnChildNotify(UINT msg, WPARAM, LPARAM lParam, LRESULT& result)
{
    if (msg != WM_DRAWITEM)
        return false;
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    result = TRUE;
    return true;
}
