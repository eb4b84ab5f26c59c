// A library planted beside a program under a system library's name. It
// does nothing but leave a trace when it is loaded: the file
// C:\kytest\planted\<its file name>.trace, holding the path of the program
// that loaded it.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, void*)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    char me[MAX_PATH] = {}, host[MAX_PATH] = {}, trace[MAX_PATH + 32] = {};
    GetModuleFileNameA(self, me, MAX_PATH - 1);
    GetModuleFileNameA(nullptr, host, MAX_PATH - 1);
    const char* name = me;
    for (const char* p = me; *p; ++p)
        if (*p == '\\')
            name = p + 1;
    CreateDirectoryA("C:\\kytest", nullptr);
    CreateDirectoryA("C:\\kytest\\planted", nullptr);
    wsprintfA(trace, "C:\\kytest\\planted\\%s.trace", name);
    HANDLE h = CreateFileA(trace, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        DWORD n = 0;
        WriteFile(h, host, static_cast<DWORD>(lstrlenA(host)), &n, nullptr);
        CloseHandle(h);
    }
    return TRUE;
}
