// wnsprintfA and wvnsprintfA for the host build: at most `cap` bytes, the
// zero included, always terminated (for cap > 0).
#pragma once
#include <cstdarg>
#include "windows.h"

int wnsprintfA(LPSTR buf, int cap, LPCSTR format, ...) __attribute__((format(printf, 3, 4)));
int wvnsprintfA(LPSTR buf, int cap, LPCSTR format, va_list args) __attribute__((format(printf, 3, 0)));
