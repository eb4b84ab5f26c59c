// The contract between the setup front end and the task engine Worklane.dll.
#pragma once
#include <windows.h>

// Posted by the engine to the front end's main window when a script has
// finished. WPARAM 0: the whole script ran cleanly; nonzero: it did not
// (one of the kTask values below; the engine has already told the user
// why). LPARAM carries nothing.
constexpr UINT WM_TASK_DONE = WM_USER + 110;

// WM_TASK_DONE's WPARAM.
constexpr WPARAM kTaskDone = 0;       // every step done
constexpr WPARAM kTaskFailed = 1;     // a step failed, or the script did not pass its check;
                                      // what the run had changed was undone
constexpr WPARAM kTaskCancelled = 2;  // the user stopped the run; what it had changed was undone
constexpr WPARAM kTaskBusy = 3;       // another run was working on this machine; nothing was done

// ExecTask's nMode.
constexpr int kExecWindowed = 1;  // the progress window, questions and message boxes
constexpr int kExecQuiet = 2;     // no window and no message box: every text the user would
                                  // have been shown goes to the owner window as WM_COPYDATA
                                  // (dwData kEngineReportTag, lpData the text with its zero),
                                  // sent before WM_TASK_DONE is posted; a question that
                                  // would have been asked counts as answered Cancel. The
                                  // run's log also goes to PATH when the process's command
                                  // line holds /log:PATH (read as the front end reads it)

// WM_COPYDATA's dwData for a text the engine reports in quiet mode.
constexpr ULONG_PTR kEngineReportTag = 0x574C5254;  // 'WLRT'

// "ExecTask": starts the script at pszScript (full path, zero-terminated)
// and returns at once; the run goes on on the engine's own thread.
//   nMode   kExecWindowed (what the front end always passes by hand) or
//           kExecQuiet; any other value counts as kExecWindowed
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
