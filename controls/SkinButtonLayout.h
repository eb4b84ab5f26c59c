// Where a bitmap button puts its face, its caption and its edge, and what
// it shows in which state: rules over rectangles and flags, apart from any
// drawing. Halvings are signed and round toward
// zero, so a face larger than the button overhangs both sides equally.
#pragma once
#include <windows.h>

// Colour roles: indexes into the button's colour table.
enum : BYTE {
    SKC_FILL_HOT = 0,
    SKC_TEXT_HOT = 1,
    SKC_FILL_REST = 2,
    SKC_TEXT_REST = 3,
};

// A button's state at a draw: hot while the pointer is over it, down while
// it is pressed, grayed while disabled; whether it has a rest face and
// shows its edge at all.
struct ButtonState {
    bool hot;
    bool down;
    bool grayed;
    bool hasRestFace;
    bool edgeShown;
};

// What the button draws in that state. Hot or pressed, it takes the hot
// face and the hot fill and caption colours; otherwise the rest face (the
// hot one when it has none) and the rest colours. The edge shows only hot
// or pressed, sunken while pressed. A grayed caption is embossed in the
// system's colours instead of drawn in its role's colour; the face itself
// is drawn unchanged.
struct ButtonLook {
    bool hotFace;
    BYTE fillRole;
    BYTE textRole;
    bool edge;
    bool sunken;
    bool embossed;
};
ButtonLook LookOf(const ButtonState& state);

// The face's rectangle f for a face of cx x cy in the item rectangle; only
// f.left and f.top matter. With a caption the face sits 3 pixels from the
// left edge and the caption rectangle c starts cx + 3 further right;
// without one the face is centred horizontally. Either way it is centred
// vertically, and a pressed face moves one pixel right and down.
void PlaceFace(BOOL bHasCaption, const RECT& rItem, RECT& rCaption, BOOL bPressed, int cx, int cy, RECT& rFace);

// The offset that centres a measured text block in the rectangle it was
// measured in.
POINT CaptionOffset(const RECT& rArea, const RECT& rMeasured);

// The one-pixel 3-D edge on the outermost pixels of rect: colour A on the
// top row and the left column, colour B on the right column and the bottom
// row, B owning the top-right and bottom-left corners. Each stroke is a
// rectangle to fill, right and bottom exclusive.
struct EdgeStrokes {
    RECT a[2];
    RECT b[2];
};
EdgeStrokes EdgeFor(const RECT& rect);
