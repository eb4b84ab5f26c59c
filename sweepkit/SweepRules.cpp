#include "sweepkit/SweepRules.h"
#include "sweepkit/Sweepkit.h"

namespace sweepkit {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Appends text at out[*used]; FALSE, with out as it was, when the text
// and its zero would not fit.
bool Append(char* out, size_t cap, size_t* used, const char* text)
{
    size_t n = static_cast<size_t>(lstrlenA(text));
    // *used leaves out the closing zero, so the next piece overwrites it.
    if (*used + n + 1 > cap)
        return false;
    CopyMemory(out + *used, text, n);
    *used += n;
    out[*used] = 0;
    return true;
}

}  // namespace

bool PathFromCommandLine(const char* text, char* out, size_t cap)
{
    if (!text || cap == 0)
        return false;
    const char* begin = text;
    const char* end = text + lstrlenA(text);
    while (begin < end && IsSpace(*begin))
        ++begin;
    while (end > begin && IsSpace(end[-1]))
        --end;
    // A lone quote is both first and last character; without the length test begin would pass end
    // and n would wrap round.
    if (end - begin >= 2 && *begin == '"' && end[-1] == '"') {
        ++begin;
        --end;
        while (begin < end && IsSpace(*begin))
            ++begin;
        while (end > begin && IsSpace(end[-1]))
            --end;
    }
    size_t n = static_cast<size_t>(end - begin);
    if (n == 0 || n + 1 > cap)
        return false;
    CopyMemory(out, begin, n);
    out[n] = 0;
    return true;
}

// Steps over whole characters: in a double-byte code page a trail byte
// can equal '\'.
bool FolderOf(const char* path, char* out, size_t cap)
{
    int last = -1;
    for (int i = 0; path[i]; ++i) {
        // The test of the next byte keeps a lead byte at the very end from carrying i past the
        // closing zero.
        if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && path[i + 1])
            ++i;
        else if (path[i] == '\\')
            last = i;
    }
    if (last < 0)
        return false;
    // C:\x.exe gives C:\, since C: alone means the drive's current folder; C:\a\x.exe gives C:\a.
    size_t n = last == 2 && path[1] == ':' ? 3 : static_cast<size_t>(last);
    if (n + 1 > cap)
        return false;
    CopyMemory(out, path, n);
    out[n] = 0;
    return true;
}

bool SamePath(const char* a, const char* b)
{
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}

bool MayRemoveProgram(const char* program, const char* library)
{
    char programFolder[MAX_PATH];
    char libraryFolder[MAX_PATH];
    // With the library in C:\Kit, C:\Kit\Run.exe passes and C:\Kit\Sub\Run.exe is refused. A
    // folder that cannot be told also refuses.
    return FolderOf(program, programFolder, sizeof programFolder) &&
           FolderOf(library, libraryFolder, sizeof libraryFolder) && SamePath(programFolder, libraryFolder) &&
           !SamePath(program, library);
}

bool FinishCommandLine(const char* rundll32, const char* copy, const char* original, char* out, size_t cap)
{
    if (cap == 0)
        return false;
    size_t used = 0;
    out[0] = 0;
    const char* pieces[] = {"\"", rundll32, "\" \"", copy, "\",", kSweepkitFinishEntry, " \"", original, "\""};
    for (const char* piece : pieces) {
        if (!Append(out, cap, &used, piece)) {
            // Drops the pieces already joined, so a failed call leaves no half-built command line.
            out[0] = 0;
            return false;
        }
    }
    return true;
}

bool CopyName(const char* temp, DWORD unique, char* out, size_t cap)
{
    if (cap == 0)
        return false;
    static const char kHex[] = "0123456789ABCDEF";
    char digits[9];
    for (int i = 0; i < 8; ++i)
        digits[i] = kHex[(unique >> (28 - 4 * i)) & 0xF];
    digits[8] = 0;
    size_t used = 0;
    out[0] = 0;
    const char* pieces[] = {temp, "swk", digits, ".tmp"};
    for (const char* piece : pieces) {
        if (!Append(out, cap, &used, piece)) {
            out[0] = 0;
            return false;
        }
    }
    return true;
}

bool LoadedEventName(const char* copy, char* out, size_t cap)
{
    if (cap == 0)
        return false;
    const char* name = copy;
    for (int i = 0; copy[i]; ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(copy[i])) && copy[i + 1])
            ++i;
        else if (copy[i] == '\\')
            name = copy + i + 1;
    }
    size_t used = 0;
    out[0] = 0;
    if (!*name || !Append(out, cap, &used, "Sweepkit.Loaded.") || !Append(out, cap, &used, name)) {
        out[0] = 0;
        return false;
    }
    return true;
}

}  // namespace sweepkit
