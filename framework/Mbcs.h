// Character stepping for 8-bit text in an ANSI code page that may be
// double-byte (932, 936, 949, 950). Every search and trim of the program goes
// through these, so that the trail byte of a double-byte character is never
// mistaken for a backslash, a dot or white space.
#pragma once
#include <windows.h>
#include <cstddef>

namespace mbcs {

// Length in bytes of the character that starts at s[i] (1 or 2). A lead byte
// at the very end of the text counts as a single character.
size_t CharLen(const char* s, size_t n, size_t i, UINT codePage);

// Index of the first character equal to c, or npos.
size_t FindChar(const char* s, size_t n, char c, UINT codePage);

// Index of the first occurrence of the text `what` that starts on a
// character boundary, or npos.
size_t FindText(const char* s, size_t n, const char* what, size_t whatLen, UINT codePage);

// Index of the last character equal to c, or npos.
size_t FindLastChar(const char* s, size_t n, char c, UINT codePage);

// Length of the text once every trailing character equal to c is removed.
size_t TrimTrailing(const char* s, size_t n, char c, UINT codePage);

// Compares two texts character by character, each character taken as its
// code (one byte, or lead byte * 256 + trail byte). <0, 0 or >0.
int Compare(const char* a, size_t na, const char* b, size_t nb, UINT codePage);

constexpr size_t npos = static_cast<size_t>(-1);

}  // namespace mbcs
