// The message the bitmap dialogs draw over their pictures.
#pragma once
#include <windows.h>
#include "framework/CString.h"

// White text on a transparent background, in the context's default font,
// word-wrapped within box; lines below its bottom edge are cut off.
void DrawMessageText(HDC hdc, const CString& text, const RECT& box);
