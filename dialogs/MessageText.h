// The message the bitmap dialogs draw over their pictures.
#pragma once
#include <windows.h>
#include "framework/CString.h"

// Where the confirmation and the result dialogs draw their message, in
// client pixels.
constexpr RECT kConfirmMessageRect = {100, 30, 310, 80};
constexpr RECT kResultMessageRect = {30, 30, 310, 80};

// White text on a transparent background, in the context's default font,
// word-wrapped within box; lines below its bottom edge are cut off.
void DrawMessageText(HDC hdc, const CString& text, const RECT& box);
