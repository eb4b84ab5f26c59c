// Bitmap files of every shape a skin can come in, good and bad, written
// byte by byte: palette depths 1, 4 and 8, run-length compressed, 24-bit,
// cut short, with impossible sizes.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace skinfiles {

// Colours as 0x00RRGGBB (the order of a palette entry read as a number).
constexpr DWORD kRed = 0x00FF0000;
constexpr DWORD kGrey = 0x00808080;

// What picture a file holds: the colour of each pixel, top-left origin.
using Picture = std::function<DWORD(int x, int y)>;

// A BMP file of the picture. bits 1, 4 or 8 store palette indices (palette
// holds every colour the picture uses); 24 stores the colours. compression
// BI_RLE8 (8 bits) or BI_RLE4 (4 bits) stores runs.
std::string Bmp(int width, int height, int bits, DWORD compression, const std::vector<DWORD>& palette,
                const Picture& picture);

// The file and information headers of a 24-bit bitmap of that size, with
// no pixels after them.
std::string HeadersOnly(int width, int height);

// An 8-bit run-length bitmap of that size whose pixel data is only the
// end-of-bitmap code: a few bytes that declare any picture size.
std::string DeclaredRle8(int width, int height);

// A one-pixel PNG file.
std::string Png();

}  // namespace skinfiles
