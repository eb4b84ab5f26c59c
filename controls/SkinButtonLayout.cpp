/*
 * Keeps nothing between calls: LookOf picks face, colours and edge from the state flags, and the
 * other functions turn rectangles and sizes into the positions to draw at.
 */
#include "controls/SkinButtonLayout.h"

void PlaceFace(BOOL bHasCaption, const RECT& rItem, RECT& rCaption, BOOL bPressed, int cx, int cy, RECT& rFace)
{
    rFace = rItem;
    if (bHasCaption) {
        rFace.left += 3;
        // Only this branch changes rCaption, so the caller must fill it beforehand; with left at 0
        // and cx at 16 it becomes 19.
        rCaption.left += cx + 3;
    } else {
        rFace.left += ((rFace.right - rFace.left) - cx) / 2;
    }
    rFace.top += ((rFace.bottom - rFace.top) - cy) / 2;
    if (bPressed)
        OffsetRect(&rFace, 1, 1);
}

POINT CaptionOffset(const RECT& rArea, const RECT& rMeasured)
{
    return POINT{((rArea.right - rArea.left) - (rMeasured.right - rMeasured.left)) / 2,
                 ((rArea.bottom - rArea.top) - (rMeasured.bottom - rMeasured.top)) / 2};
}

// A covers row top from left to right - 2 and column left from top to
// bottom - 2; B covers column right - 1 and row bottom - 1 whole.
EdgeStrokes EdgeFor(const RECT& r)
{
    EdgeStrokes e;
    e.a[0] = RECT{r.left, r.top, r.right - 1, r.top + 1};
    e.a[1] = RECT{r.left, r.top, r.left + 1, r.bottom - 1};
    e.b[0] = RECT{r.right - 1, r.top, r.right, r.bottom};
    e.b[1] = RECT{r.left, r.bottom - 1, r.right, r.bottom};
    return e;
}

ButtonLook LookOf(const ButtonState& s)
{
    // Pressed counts on its own: with down set and hot clear, the hot face and colours are still
    // chosen, and the edge if edgeShown is set.
    const bool lit = s.hot || s.down;
    ButtonLook look;
    look.hotFace = lit || !s.hasRestFace;
    look.fillRole = lit ? SKC_FILL_HOT : SKC_FILL_REST;
    look.textRole = lit ? SKC_TEXT_HOT : SKC_TEXT_REST;
    look.edge = s.edgeShown && lit;
    look.sunken = s.down;
    look.embossed = s.grayed;
    return look;
}
