// From a loaded skin bitmap to the window region of its outline.
#pragma once
#include <windows.h>

// Outlines with more rectangles than this are not handed to the window
// (see RegionFromSkin).
constexpr DWORD kMaxRegionRects = 30000;

// The region of every pixel of hSkin that is not clrKey, top-left pixel at
// (0, 0). Null when the system refuses the region or the outline is too
// complex, and also when the memory for the pixels or the outline is not
// there, which sets bOutOfMemory.
HRGN RegionFromSkin(HBITMAP hSkin, COLORREF clrKey, bool& bOutOfMemory);
