// The rules by which the main window keeps a task run whole: what a
// request to close does while the engine works, which completion notices
// count, and how the window answers Windows when it wants to end the
// session. Plain functions over what the window knows.
#pragma once
#include <windows.h>
#include "framework/CString.h"

// What the window knows when a request to close or a notice comes.
struct RunFacts {
    bool runWorking;       // a run was started and its notice not yet honoured
    bool engineWatchable;  // the engine exports AskStopTask and WaitTaskEnd
    bool engineEnded;      // WaitTaskEnd found no worker left (only when watchable)
};

// Close (control 1001), Esc, Enter and Alt+F4.
enum class CloseAction {
    Close,      // as without a run: the exit sequence, or the dialog's own end
    AskEngine,  // the engine's progress window asks whether to stop the run
};
CloseAction DecideClose(const RunFacts& facts);

// A WM_TASK_DONE that arrives.
enum class NoticeAction {
    Honour,       // the run's end: the success notice where it applies, then the exit sequence
    IgnoreNoRun,  // no run is in progress
    IgnoreBusy,   // the refusal of a second command pressed while a run worked
    WaitForEnd,   // the engine still works: not honoured now; honoured once it ends
};
// busyRefusal: the notice says kTaskBusy and more than one run was started
// (the second of them was refused because the first works).
NoticeAction DecideNotice(const RunFacts& facts, bool busyRefusal);

// WM_QUERYENDSESSION's answer: TRUE (the session may end) unless the
// engine works.
BOOL AnswerEndSession(const RunFacts& facts);

// How long the exit sequence waits for the engine to end before it lets
// the process end all the same, and how long a notice waits for the end
// of the engine's thread before it is set aside (in milliseconds).
constexpr DWORD kEngineEndLimitMs = 120000;
constexpr DWORD kNoticeWaitMs = 250;

// The installed copy's folder that an uninstall run from elsewhere (the
// distribution) leaves to the front end: setupPath, the install folder
// recorded before the run, when it is a full path (a drive's folder or a
// share's) and not the running program's own folder (moduleDir, with its
// trailing backslash; compared without regard to case). Empty otherwise:
// the installed copy's own run leaves its files to the self-removal.
CString InstalledCopyElsewhere(const CString& setupPath, const CString& moduleDir);
