// A look at a skin file before it is loaded. Under Wine, LoadImageA with
// LR_LOADFROMFILE returns a bitmap of the declared size even for a file cut
// short inside its pixels or its header (the missing part reads as zeros),
// and a 1 x 1 monochrome bitmap for a declared width of 0: either would
// shape and paint the window from pixels the file does not hold.
#pragma once
#include <windows.h>
#include <cstddef>

// Bytes of a file's start that SkinFileDefective needs to see.
constexpr size_t kSkinFileHeadSize = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);

// True when the file starts as a bitmap file ("BM") but is shorter than its
// headers, shorter than the pixels they declare, or declares no pixels.
// head holds the first headSize bytes of a file of fileSize bytes. Other
// files are left to the loader, which refuses what is not a bitmap.
bool SkinFileDefective(const BYTE* head, size_t headSize, ULONGLONG fileSize);
