// Sweepkit.dll: removes the setup program from its folder after it has
// ended, then this library and the folder itself once it is empty. The
// front end starts it through rundll32 with the program's full path:
//   rundll32.exe sweepkit.dll,_Sweepkit@16 C:\path\to\KyInstall.exe
// A library cannot delete its own file while rundll32 holds it, so a copy
// in the temporary folder finishes the work from a second rundll32, and
// that copy is left for the next restart to delete. Plain Win32 and fixed
// MAX_PATH buffers only: no C++ runtime to carry along.
#include "support/AccessRules.h"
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

// Reads a file from its start in chunks of 4 KiB and hands each to the
// visitor; FALSE on a read error or when the visitor says stop.
template <class Visit>
bool ReadChunks(HANDLE file, Visit visit)
{
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return false;
    BYTE chunk[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr))
            return false;
        if (got == 0)
            return true;
        if (!visit(chunk, got))
            return false;
    }
}

bool WriteAll(HANDLE to, HANDLE from)
{
    return ReadChunks(from, [to](const BYTE* data, DWORD size) {
        DWORD put = 0;
        return WriteFile(to, data, size, &put, nullptr) && put == size;
    });
}

// The held copy holds exactly what the held original holds.
bool SameBytes(HANDLE copy, HANDLE original)
{
    LARGE_INTEGER a = {}, b = {};
    if (!GetFileSizeEx(copy, &a) || !GetFileSizeEx(original, &b) || a.QuadPart != b.QuadPart)
        return false;
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(copy, start, nullptr, FILE_BEGIN))
        return false;
    return ReadChunks(original, [copy](const BYTE* data, DWORD size) {
        BYTE other[4096];
        DWORD got = 0;
        if (!ReadFile(copy, other, size, &got, nullptr) || got != size)
            return false;
        for (DWORD i = 0; i < size; ++i) {
            if (other[i] != data[i])
                return false;
        }
        return true;
    });
}

void CloseIfOpen(HANDLE& h)
{
    if (h && h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    h = nullptr;
}

constexpr int kCopyAttempts = 3;
constexpr int kNamesPerAttempt = 16;
constexpr DWORD kLoadedLimitMs = 30000;

enum class Attempt { Started, TryAgain, GiveUp };

// One try at the second stage under a new name. The copy is written with
// rules that let only the administrators open it, then held open with
// sharing that lets others only read it (no writing, no deleting, no
// renaming over it), checked through that handle to be this library's
// bytes with those rules, and held until the second stage says rundll32
// has loaded it. A copy someone changed before it was held fails the
// check and is never started.
Attempt TryFinish(HANDLE original, const char* self, const char* temp, const char* rundll32, DWORD seed)
{
    trust::AdminOnlyRules rules;
    if (!rules.Attributes())
        return Attempt::GiveUp;
    char copy[MAX_PATH];
    HANDLE writing = INVALID_HANDLE_VALUE;
    for (int i = 0; i < kNamesPerAttempt && writing == INVALID_HANDLE_VALUE; ++i) {
        if (!CopyName(temp, seed + static_cast<DWORD>(i) * 0x9E3779B9u, copy, sizeof copy))
            return Attempt::GiveUp;
        writing = CreateFileA(copy, GENERIC_WRITE, 0, rules.Attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (writing == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return Attempt::GiveUp;
    }
    if (writing == INVALID_HANDLE_VALUE)
        return Attempt::GiveUp;
    bool written = WriteAll(writing, original);
    CloseHandle(writing);
    if (!written) {
        DeleteFileA(copy);
        return Attempt::GiveUp;
    }

    HANDLE held = CreateFileA(copy, GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};
    bool own = held != INVALID_HANDLE_VALUE && GetFileInformationByHandle(held, &info) &&
               !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
               trust::HandleOnlyAdministratorsMayChange(held) && SameBytes(held, original);
    char eventName[MAX_PATH + 32];
    char line[3 * MAX_PATH + 64];
    HANDLE loaded = nullptr;
    Attempt otherwise = own ? Attempt::GiveUp : Attempt::TryAgain;
    if (own && LoadedEventName(copy, eventName, sizeof eventName) &&
        FinishCommandLine(rundll32, copy, self, line, sizeof line)) {
        // An event of that name made by someone else could be set before
        // rundll32 has loaded anything: then this name is not used.
        loaded = CreateEventA(rules.Attributes(), TRUE, FALSE, eventName);
        if (loaded && GetLastError() == ERROR_ALREADY_EXISTS) {
            CloseIfOpen(loaded);
            otherwise = Attempt::TryAgain;
        }
    }
    if (!loaded) {
        CloseIfOpen(held);
        DeleteFileA(copy);
        return otherwise;
    }

    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    Attempt result = Attempt::GiveUp;
    if (CreateProcessA(rundll32, line, nullptr, nullptr, FALSE, 0, nullptr, temp, &si, &pi)) {
        HANDLE waits[2] = {loaded, pi.hProcess};
        DWORD w = WaitForMultipleObjects(2, waits, FALSE, kLoadedLimitMs);
        if (w == WAIT_OBJECT_0) {
            result = Attempt::Started;
        } else if (w != WAIT_OBJECT_0 + 1) {
            // Not loaded in time: the copy is let go only once nothing can
            // load it any more.
            TerminateProcess(pi.hProcess, 1);
            WaitForSingleObject(pi.hProcess, kLoadedLimitMs);
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseIfOpen(loaded);
    CloseIfOpen(held);
    if (result != Attempt::Started)
        DeleteFileA(copy);
    return result;
}

// Starts the second stage from a copy of this library in the temporary
// folder, so that no process of ours keeps the program's folder as its
// current one and the library's own file can go. The original is held
// open against writing while it is copied and compared.
bool StartFinish(const char* self, const char* temp)
{
    char system[MAX_PATH];
    char rundll32[MAX_PATH];
    UINT n = GetSystemDirectoryA(system, MAX_PATH);
    if (n == 0 || n + sizeof "\\rundll32.exe" > MAX_PATH)
        return false;
    lstrcpyA(rundll32, system);
    lstrcatA(rundll32, "\\rundll32.exe");
    HANDLE original = CreateFileA(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (original == INVALID_HANDLE_VALUE)
        return false;
    const DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    Attempt attempt = Attempt::TryAgain;
    for (int i = 0; i < kCopyAttempts && attempt == Attempt::TryAgain; ++i)
        attempt = TryFinish(original, self, temp, rundll32, seed + static_cast<DWORD>(i) * 0x10001u);
    CloseHandle(original);
    return attempt == Attempt::Started;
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

// Tells the first stage that rundll32 has loaded this copy and that it
// has read what it needs of it, so that the first stage lets go of the
// file. A second stage that refuses its work says nothing: its end tells
// the first stage as much.
void SayLoaded()
{
    char self[MAX_PATH], eventName[MAX_PATH + 32];
    DWORD n = GetModuleFileNameA(g_self, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH || !LoadedEventName(self, eventName, sizeof eventName))
        return;
    HANDLE loaded = OpenEventA(EVENT_MODIFY_STATE, FALSE, eventName);
    if (loaded) {
        SetEvent(loaded);
        CloseHandle(loaded);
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
    // The copy has been compared while the first stage still holds it;
    // from here on nothing reads it again.
    SayLoaded();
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
