// The colours the front end's skins and dialogs share.
#pragma once
#include <windows.h>

// Pure red: cut out of a skinned window's outline, and the key colour of
// the picture buttons' faces.
constexpr COLORREF kSkinKey = RGB(255, 0, 0);

// The dialogs' background, which is also the buttons' fill at rest, and
// the lighter fill of a hot button.
constexpr COLORREF kDialogFace = RGB(241, 227, 195);
constexpr COLORREF kDialogFaceHot = RGB(241, 237, 210);
