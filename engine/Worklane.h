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
constexpr WPARAM kTaskFailed = 1;     // a step failed, or the script did not pass its check, or
                                      // a quiet run met a file in use; what the run had changed
                                      // was undone
constexpr WPARAM kTaskCancelled = 2;  // the user stopped the run; what it had changed was undone
constexpr WPARAM kTaskBusy = 3;       // another run was working on this machine; nothing was done
constexpr WPARAM kTaskRestart = 4;    // every step done, but some files in use go only at the next
                                      // restart (on the system's remove-at-restart list; the user
                                      // has been told)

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
// holds no window of the calling thread, the thread could not start, or
// MAXIMUM_WAIT_OBJECTS runs of this process still work): then no
// WM_TASK_DONE follows.
extern "C" typedef int (__cdecl* PFN_EXECTASK)(char* pszScript, int nMode, void* pOwner);
constexpr const char* kExecTaskExport = "ExecTask";

// "AskStopTask" (optional: a front end finds it with GetProcAddress and
// does without it when it is missing): asks the progress window of the
// run that works to show its stop question, the one its Cancel shows, on
// the window's own thread, and returns at once. Yes stops the run at its
// next point and undoes it, and the usual WM_TASK_DONE (kTaskCancelled)
// follows; No lets it go on. Returns nonzero when a run with a progress
// window is working (the question comes, unless one is already up or the
// stretch under way cannot be stopped), zero when none is (no run, or a
// quiet run, which has no window to ask in).
extern "C" typedef int (__cdecl* PFN_ASKSTOPTASK)();
constexpr const char* kAskStopTaskExport = "AskStopTask";

// "WaitTaskEnd" (optional, as above): waits up to ms milliseconds (0: only
// looks) for every run that ExecTask started to have ended: its worker has
// finished and is leaving, and runs nothing of the engine's any more that
// could be cut short (it keeps its own reference to the library up to its
// last call, so the front end may release its own at once). Returns
// nonzero when none works, zero when one still does after ms. A worker
// ends just before it posts WM_TASK_DONE, so a notice that comes from the
// engine finds it ended; one that comes while a run still works was not
// the engine's.
extern "C" typedef int (__cdecl* PFN_WAITTASKEND)(DWORD ms);
constexpr const char* kWaitTaskEndExport = "WaitTaskEnd";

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
