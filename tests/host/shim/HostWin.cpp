/*
 * Answers a handful of Win32 calls from process-wide settings, so that tests choose the code page
 * and folder paths the calling code sees. SetActiveCodePage and SetFolderAnswers replace those
 * settings, and later calls read them. Nothing puts the defaults back, so one test's choice stays
 * in force for the next. The settings are plain globals without a lock.
 */
#include "windows.h"
#include "shlwapi.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

UINT g_activeCodePage = 1252;
std::string g_modulePath = "C:\\Host\\KyInstall.exe";
std::string g_tempPath = "C:\\Temp\\";
std::string g_systemDir = "C:\\windows\\system32";

// Answers that do not fit are written as far as the buffer goes, without
// a terminating zero: the oldest platforms' way, and the least forgiving.
void CopyUnterminated(const std::string& answer, char* buffer, DWORD size)
{
    std::memcpy(buffer, answer.data(), answer.size() < size ? answer.size() : size);
}

// Cut to the buffer; the result is then the buffer's size.
DWORD CopyCut(const std::string& answer, char* buffer, DWORD size)
{
    // The zero needs a byte too: the 21 characters of the default module path fit in 22 bytes,
    // while a size of 21 also returns 21 but leaves no zero. Callers must compare the result with
    // the size.
    if (answer.size() >= size) {
        CopyUnterminated(answer, buffer, size);
        return size;
    }
    std::memcpy(buffer, answer.c_str(), answer.size() + 1);
    return static_cast<DWORD>(answer.size());
}

// Refused: the result is the size needed, the zero included.
DWORD CopyOrNeed(const std::string& answer, char* buffer, DWORD size)
{
    if (answer.size() >= size) {
        CopyUnterminated(answer, buffer, size);
        // With the 8 characters of "C:\Temp\", size 8 returns 9 and size 9 returns 8, so a result
        // above the size means refused.
        return static_cast<DWORD>(answer.size() + 1);
    }
    std::memcpy(buffer, answer.c_str(), answer.size() + 1);
    return static_cast<DWORD>(answer.size());
}

}  // namespace

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE c)
{
    // Without this step CP_ACP would reach the default case and have no lead bytes.
    if (codePage == CP_ACP)
        codePage = g_activeCodePage;
    switch (codePage) {
    case 932:
        return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950:
        return c >= 0x81 && c <= 0xFE;
    default:
        return FALSE;
    }
}

int lstrlenA(LPCSTR s)
{
    return s ? static_cast<int>(std::strlen(s)) : 0;
}

int wvnsprintfA(LPSTR buf, int cap, LPCSTR format, va_list args)
{
    if (cap <= 0)
        return -1;
    int n = std::vsnprintf(buf, static_cast<size_t>(cap), format, args);
    buf[cap - 1] = '\0';
    // vsnprintf returns the length the whole text needs: "abcde" with cap 5 gives 5, so the buffer
    // holds "abcd" and the result is -1.
    return n < 0 || n >= cap ? -1 : n;
}

int wnsprintfA(LPSTR buf, int cap, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = wvnsprintfA(buf, cap, format, args);
    va_end(args);
    return n;
}

DWORD GetModuleFileNameA(void*, LPSTR buffer, DWORD size)
{
    return CopyCut(g_modulePath, buffer, size);
}

DWORD GetTempPathA(DWORD size, LPSTR buffer)
{
    return CopyOrNeed(g_tempPath, buffer, size);
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    return CopyOrNeed(g_systemDir, buffer, size);
}

namespace hostwin {

void SetActiveCodePage(UINT codePage)
{
    g_activeCodePage = codePage;
}

UINT ActiveCodePage()
{
    return g_activeCodePage;
}

void SetFolderAnswers(const char* modulePath, const char* tempPath, const char* systemDir)
{
    g_modulePath = modulePath;
    g_tempPath = tempPath;
    g_systemDir = systemDir;
}

}  // namespace hostwin
