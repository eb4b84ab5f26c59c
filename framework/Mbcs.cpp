/*
 * Walks text forward, with CharLen giving each step, because only the preceding characters tell
 * whether a byte is a trail byte. For that reason even FindLastChar and TrimTrailing start at
 * index 0 rather than at the end.
 */
#include "framework/Mbcs.h"

namespace mbcs {

size_t CharLen(const char* s, size_t n, size_t i, UINT codePage)
{
    if (i + 1 < n && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(s[i])))
        return 2;
    return 1;
}

size_t FindChar(const char* s, size_t n, char c, UINT codePage)
{
    for (size_t i = 0; i < n; ) {
        size_t len = CharLen(s, n, i, codePage);
        // In code page 932 the bytes 83 5C are one character; the step of 2 passes over the 5C,
        // which alone is a backslash.
        if (len == 1 && s[i] == c)
            return i;
        i += len;
    }
    return npos;
}

size_t FindText(const char* s, size_t n, const char* what, size_t whatLen, UINT codePage)
{
    if (whatLen == 0)
        return 0;
    for (size_t i = 0; i + whatLen <= n; ) {
        if (memcmp(s + i, what, whatLen) == 0)
            return i;
        i += CharLen(s, n, i, codePage);
    }
    return npos;
}

size_t FindLastChar(const char* s, size_t n, char c, UINT codePage)
{
    size_t found = npos;
    for (size_t i = 0; i < n; ) {
        size_t len = CharLen(s, n, i, codePage);
        if (len == 1 && s[i] == c)
            found = i;
        i += len;
    }
    return found;
}

size_t TrimTrailing(const char* s, size_t n, char c, UINT codePage)
{
    // Walk forward so that character boundaries are known; remember where
    // the current run of c began.
    size_t keep = 0;
    for (size_t i = 0; i < n; ) {
        size_t len = CharLen(s, n, i, codePage);
        // For "a.b.." and '.', keep becomes 1, then 3, and stays there.
        if (!(len == 1 && s[i] == c))
            keep = i + len;
        i += len;
    }
    return keep;
}

int Compare(const char* a, size_t na, const char* b, size_t nb, UINT codePage)
{
    size_t i = 0, j = 0;
    while (i < na && j < nb) {
        size_t la = CharLen(a, na, i, codePage);
        size_t lb = CharLen(b, nb, j, codePage);
        unsigned ca = static_cast<BYTE>(a[i]);
        unsigned cb = static_cast<BYTE>(b[j]);
        // The bytes 83 5C give 131 * 256 + 92 = 33628, above any single byte.
        if (la == 2) ca = ca * 256 + static_cast<BYTE>(a[i + 1]);
        if (lb == 2) cb = cb * 256 + static_cast<BYTE>(b[j + 1]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        i += la;
        j += lb;
    }
    // A text that is a prefix of the other sorts first.
    if (i < na) return 1;
    if (j < nb) return -1;
    return 0;
}

}  // namespace mbcs
