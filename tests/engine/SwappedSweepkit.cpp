// What a watcher would put in place of Sweepkit's temporary copy: a
// library with the same entries that, once loaded anywhere, says so in
// ky-swapped-loaded.txt in the temporary folder (one line per load) and
// does nothing else.
#include <windows.h>

namespace {

void SayLoaded()
{
    char path[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH - 32, path);
    if (n == 0 || n >= MAX_PATH - 32)
        return;
    lstrcatA(path, "ky-swapped-loaded.txt");
    HANDLE f = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return;
    char line[64];
    int length = wsprintfA(line, "loaded in process %lu\r\n", GetCurrentProcessId());
    DWORD put = 0;
    WriteFile(f, line, static_cast<DWORD>(length), &put, nullptr);
    CloseHandle(f);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        SayLoaded();
    return TRUE;
}

extern "C" void __stdcall Sweepkit(HWND, HINSTANCE, LPSTR, int) {}
extern "C" void __stdcall SweepkitFinish(HWND, HINSTANCE, LPSTR, int) {}
