// Sweepkit.dll: removes the setup program from its folder after it has
// ended, then this library and the folder itself once it is empty. The
// front end starts it through rundll32 with the program's full path:
//   rundll32.exe sweepkit.dll,_Sweepkit@16 C:\path\to\KyInstall.exe
// A library cannot delete its own file while rundll32 holds it, so a copy
// in the temporary folder finishes the work from a second rundll32, and
// that copy is left for the next restart to delete. Plain Win32 and fixed
// MAX_PATH buffers only: no C++ runtime to carry along.
#include "sweepkit/SweepRules.h"

namespace {

using namespace sweepkit;

HMODULE g_self;

constexpr DWORD kWaitLimitMs = 30000;
constexpr DWORD kFolderLimitMs = 5000;
constexpr DWORD kPollMs = 100;

// The full path with long names where the file is there to ask. FALSE
// when it does not fit MAX_PATH.
bool Canonical(const char* path, char* out)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path, MAX_PATH, full, nullptr);
    if (n == 0 || n >= MAX_PATH)
        return false;
    DWORD m = GetLongPathNameA(full, out, MAX_PATH);
    if (m > 0 && m < MAX_PATH)
        return true;
    lstrcpyA(out, full);
    return true;
}

bool OwnPath(char* out)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(g_self, path, MAX_PATH);
    return n > 0 && n < MAX_PATH && Canonical(path, out);
}

bool IsFile(const char* path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Deleting succeeds once no process has the file open or mapped any more,
// which is how the end of the program (or of the first rundll32) shows.
bool DeleteWhenFree(const char* path, DWORD limitMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesA(path, attributes & ~FILE_ATTRIBUTE_READONLY);
        if (DeleteFileA(path) || GetLastError() == ERROR_FILE_NOT_FOUND)
            return true;
        if (GetTickCount() - start >= limitMs)
            return false;
        Sleep(kPollMs);
    }
}

// At restart the system deletes a scheduled folder only if it is empty
// by then; entries run in the order they were made.
void DeleteAtRestart(const char* path)
{
    MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// RemoveDirectoryA alone: it removes only an empty folder, so whatever
// else the user keeps there stays, and the folder with it. A folder that
// stays locked past the limit is left for the next restart.
void RemoveFolderIfEmpty(const char* folder, DWORD limitMs)
{
    DWORD start = GetTickCount();
    while (!RemoveDirectoryA(folder)) {
        DWORD code = GetLastError();
        if (code == ERROR_DIR_NOT_EMPTY || code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return;
        if (GetTickCount() - start >= limitMs) {
            DeleteAtRestart(folder);
            return;
        }
        Sleep(kPollMs);
    }
}

bool SameContent(const char* a, const char* b)
{
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE fa = CreateFileA(a, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE fb = CreateFileA(b, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    bool same = fa != INVALID_HANDLE_VALUE && fb != INVALID_HANDLE_VALUE;
    LARGE_INTEGER sa = {}, sb = {};
    if (same)
        same = GetFileSizeEx(fa, &sa) && GetFileSizeEx(fb, &sb) && sa.QuadPart == sb.QuadPart;
    BYTE ba[4096], bb[4096];
    while (same) {
        DWORD ra = 0, rb = 0;
        same = ReadFile(fa, ba, sizeof ba, &ra, nullptr) && ReadFile(fb, bb, sizeof bb, &rb, nullptr) && ra == rb;
        if (!same || ra == 0)
            break;
        for (DWORD i = 0; i < ra && same; ++i)
            same = ba[i] == bb[i];
    }
    if (fa != INVALID_HANDLE_VALUE)
        CloseHandle(fa);
    if (fb != INVALID_HANDLE_VALUE)
        CloseHandle(fb);
    return same;
}

// Copies this library to a unique name in the temporary folder and starts
// rundll32 on the copy there, so that no process of ours keeps the
// program's folder as its current one.
bool StartFinish(const char* self, const char* temp)
{
    char system[MAX_PATH];
    char rundll32[MAX_PATH];
    char copy[MAX_PATH];
    UINT n = GetSystemDirectoryA(system, MAX_PATH);
    if (n == 0 || n + sizeof "\\rundll32.exe" > MAX_PATH || !GetTempFileNameA(temp, "swk", 0, copy))
        return false;
    lstrcpyA(rundll32, system);
    lstrcatA(rundll32, "\\rundll32.exe");
    char line[3 * MAX_PATH + 64];
    if (!CopyFileA(self, copy, FALSE) || !FinishCommandLine(rundll32, copy, self, line, sizeof line)) {
        DeleteFileA(copy);
        return false;
    }
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(rundll32, line, nullptr, nullptr, FALSE, 0, nullptr, temp, &si, &pi)) {
        DeleteFileA(copy);
        return false;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

void SweepProgram(const char* commandLine)
{
    char given[MAX_PATH], program[MAX_PATH], self[MAX_PATH], folder[MAX_PATH], temp[MAX_PATH];
    if (!PathFromCommandLine(commandLine, given, sizeof given) || !Canonical(given, program) || !OwnPath(self) ||
        !MayRemoveProgram(program, self) || !IsFile(program) || !FolderOf(self, folder, sizeof folder))
        return;
    DWORD n = GetTempPathA(MAX_PATH, temp);
    bool haveTemp = n > 0 && n < MAX_PATH;
    if (haveTemp)
        SetCurrentDirectoryA(temp);
    if (!DeleteWhenFree(program, kWaitLimitMs)) {
        DeleteAtRestart(program);
        DeleteAtRestart(self);
        DeleteAtRestart(folder);
        return;
    }
    if (!haveTemp || !StartFinish(self, temp)) {
        DeleteAtRestart(self);
        DeleteAtRestart(folder);
    }
}

// The copy acts only on a file identical to itself: given any other path
// it deletes nothing.
void FinishSweep(const char* commandLine)
{
    char given[MAX_PATH], original[MAX_PATH], self[MAX_PATH], folder[MAX_PATH];
    if (!PathFromCommandLine(commandLine, given, sizeof given) || !Canonical(given, original) || !OwnPath(self) ||
        SamePath(self, original) || !IsFile(original) || !SameContent(self, original) ||
        !FolderOf(original, folder, sizeof folder))
        return;
    if (DeleteWhenFree(original, kWaitLimitMs)) {
        RemoveFolderIfEmpty(folder, kFolderLimitMs);
    } else {
        DeleteAtRestart(original);
        DeleteAtRestart(folder);
    }
    DeleteAtRestart(self);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_self = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

// rundll32 entries, exported as _Sweepkit@16 and _SweepkitFinish@16
// (Sweepkit.def).
extern "C" void __stdcall Sweepkit(HWND, HINSTANCE, LPSTR commandLine, int)
{
    SweepProgram(commandLine);
}

extern "C" void __stdcall SweepkitFinish(HWND, HINSTANCE, LPSTR commandLine, int)
{
    FinishSweep(commandLine);
}
