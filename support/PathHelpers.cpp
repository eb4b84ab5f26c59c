#include "support/PathHelpers.h"
#include "framework/CPlainArray.h"
#include "framework/Mbcs.h"

namespace {

// The longest path the platform has, in characters.
constexpr DWORD kLongestPath = 32768;

// A platform folder query into a zero-filled MAX_PATH buffer.
template <typename Query>
CString AskPlatform(Query query)
{
    char buffer[MAX_PATH] = {};
    query(buffer, MAX_PATH);
    buffer[MAX_PATH - 1] = '\0';
    return CString(buffer);
}

}  // namespace

CString FolderOfPath(const CString& path, UINT codePage)
{
    size_t last = mbcs::FindLastChar(path.c_str(), static_cast<size_t>(path.GetLength()), '\\', codePage);
    if (last == mbcs::npos)
        return CString();
    return path.Left(static_cast<int>(last) + 1);
}

CString WithOneTrailingBackslash(const CString& folder, UINT codePage)
{
    size_t keep = mbcs::TrimTrailing(folder.c_str(), static_cast<size_t>(folder.GetLength()), '\\', codePage);
    return folder.Left(static_cast<int>(keep)) + "\\";
}

CString GetModuleDir()
{
    CString path = AskPlatform([](char* b, DWORD n) { GetModuleFileNameA(nullptr, b, n - 1); });
    CString folder = FolderOfPath(path, CP_ACP);
    // A path that fills the buffer may have been cut inside its folder, and
    // then names a folder above the program's. The whole path tells: a
    // folder that does not fit the buffer is no folder at all; without the
    // memory to read the whole path the folder cannot be told either.
    if (path.GetLength() >= MAX_PATH - 2) {
        CPlainArray<char> whole;
        if (!whole.SetSize(kLongestPath))
            return CString();
        GetModuleFileNameA(nullptr, whole.GetData(), kLongestPath - 1);
        if (FolderOfPath(CString(whole.GetData()), CP_ACP) != folder)
            return CString();
    }
    return folder;
}

CString GetTempDir()
{
    CString dir = AskPlatform([](char* b, DWORD n) {
        if (GetTempPathA(n, b) >= n)
            b[0] = '\0';  // refused: the path does not fit
    });
    return WithOneTrailingBackslash(dir, CP_ACP);
}

CString GetSystemDir()
{
    CString dir = AskPlatform([](char* b, DWORD n) {
        if (GetSystemDirectoryA(b, n) >= n)
            b[0] = '\0';
    });
    return WithOneTrailingBackslash(dir, CP_ACP);
}

BOOL SplitToken(CString& source, CString& token, CString delimiter)
{
    token.Empty();
    source.TrimLeft();
    if (source.IsEmpty())
        return FALSE;
    int p = delimiter.IsEmpty() ? -1 : source.Find(delimiter);
    if (p < 0) {
        token = source;
        source.Empty();
        return FALSE;
    }
    token = source.Left(p);
    source = source.Mid(p + delimiter.GetLength());
    return TRUE;
}
