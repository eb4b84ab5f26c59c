// The contract between the setup front end and the task engine Worklane.dll.
#pragma once
#include <windows.h>

// Posted by the engine to the front end's main window when a script has
// finished. WPARAM 0: the whole script ran cleanly; nonzero: it stopped at a
// failure (the engine has already told the user why). LPARAM carries nothing.
constexpr UINT WM_TASK_DONE = WM_USER + 110;

// "ExecTask": starts the script at pszScript (full path, zero-terminated)
// and returns at once; the run goes on on the engine's own thread.
//   nMode   always 1
//   pOwner  the front end's main dialog object. Its first data member, right
//           after the pointer to its virtual table, is its window handle
//           (OwnerWindowOf below); WM_TASK_DONE goes to that window.
// Returns nonzero when the run was started. Zero when it was not (pOwner
// holds no window of the calling thread, or the thread could not start):
// then no WM_TASK_DONE follows.
extern "C" typedef int (__cdecl* PFN_EXECTASK)(char* pszScript, int nMode, void* pOwner);
constexpr const char* kExecTaskExport = "ExecTask";

// The window handle held by the owner object, or null when that slot holds
// no window of the calling thread.
inline HWND OwnerWindowOf(const void* pOwner)
{
    if (!pOwner)
        return nullptr;
    HWND hWnd = static_cast<HWND const*>(pOwner)[1];
    if (!IsWindow(hWnd) || GetWindowThreadProcessId(hWnd, nullptr) != GetCurrentThreadId())
        return nullptr;
    return hWnd;
}
