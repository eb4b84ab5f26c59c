#include "support/LibrarySearch.h"

#include "support/PathHelpers.h"

#include <delayimp.h>

namespace {

using PFN_SETDEFAULTDLLDIRECTORIES = BOOL(WINAPI*)(DWORD);
using PFN_SETSEARCHPATHMODE = BOOL(WINAPI*)(DWORD);

bool g_restricted = false;

// The delay-load helper asks here before it loads one of the program's
// window, graphics, shell or registry libraries by name: they come from
// the system folder, also where the older search form would look beside
// the program first.
FARPROC WINAPI DelayLoadNotify(unsigned notify, PDelayLoadInfo info)
{
    if (notify != dliNotePreLoadLibrary || !info || !info->szDll)
        return nullptr;
    return reinterpret_cast<FARPROC>(LoadSystemLibrary(info->szDll));
}

}  // namespace

PfnDliHook __pfnDliNotifyHook2 = DelayLoadNotify;

void RestrictLibrarySearch(KernelLookup lookup)
{
    auto setDefault = reinterpret_cast<PFN_SETDEFAULTDLLDIRECTORIES>(
        reinterpret_cast<void*>(lookup("SetDefaultDllDirectories")));
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        g_restricted = true;
        return;
    }
    SetDllDirectoryA("");
    auto setMode = reinterpret_cast<PFN_SETSEARCHPATHMODE>(reinterpret_cast<void*>(lookup("SetSearchPathMode")));
    if (setMode)
        setMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);
}

// Without the restriction a name alone would be looked for beside the
// program first; the full path of the copy in the system folder is never
// looked for anywhere else, and with the altered search order what it
// imports is looked for in the system folder before the program's.
HMODULE LoadSystemLibrary(const char* name)
{
    if (g_restricted)
        return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Without a system folder GetSystemDir gives the single backslash,
    // which would name the root of the current drive.
    const CString folder = GetSystemDir();
    if (folder.GetLength() < 2)
        return nullptr;
    return LoadLibraryExA(folder + name, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE LoadLibraryWithItsFolder(const char* path)
{
    if (g_restricted)
        return LoadLibraryExA(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
