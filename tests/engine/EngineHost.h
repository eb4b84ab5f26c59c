// The front end's side of the engine's contract, as the tests play it: a
// real window on the test's thread, wrapped in an object laid out like the
// front end's main dialog ({virtual table pointer, HWND}), and a fresh copy
// of Worklane.dll in a folder of its own.
#pragma once
#include "engine/Worklane.h"
#include "tests/engine/TestFiles.h"

#include <functional>
#include <string>
#include <vector>

namespace enginetest {

struct OwnerObject {
    virtual ~OwnerObject() = default;
    HWND hwnd = nullptr;
};

struct MessageBoxSeen {
    std::string caption;
    std::string text;
};

struct RunResult {
    bool started = false;  // ExecTask returned nonzero
    int notices = 0;       // WM_TASK_DONE messages that reached the window
    WPARAM wParam = 0;     // of the first notice
    std::vector<MessageBoxSeen> boxes;
    std::vector<std::string> reports;  // texts sent as WM_COPYDATA with the engine's tag
};

// Called while the host waits: with the message box the engine shows (or
// null when none is up). Returning false leaves the box up for now.
using WhileWaiting = std::function<bool(HWND box)>;

class EngineHost {
public:
    EngineHost();
    ~EngineHost();
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    HWND Window() const { return m_owner.hwnd; }
    const std::string& LibraryPath() const { return m_libraryPath; }
    HMODULE Module() const { return m_module; }
    // ExecTask's nMode for the runs to come (kExecWindowed at first).
    void SetMode(int mode) { m_mode = mode; }

    // Copies the built library to LibraryPath() (again) and loads it.
    bool Load();
    // FreeLibrary; the copy stays loaded only if someone else holds it.
    bool Unload();
    bool DeleteCopy() { return DeleteFileA(m_libraryPath.c_str()) != FALSE; }

    // ExecTask with this host's owner object, then messages until the
    // notice comes or timeoutMs pass. Message boxes are read and closed
    // with their OK button as they appear, unless onWait says to wait.
    RunResult Run(const std::string& script, DWORD timeoutMs = 20000, const WhileWaiting& onWait = nullptr);
    RunResult RunWithOwner(const std::string& script, void* owner, DWORD timeoutMs, const WhileWaiting& onWait);

    // Messages for ms milliseconds; notices that arrive are counted.
    void PumpFor(DWORD ms, RunResult& result);
    // Messages until the host's window is its thread's active window again
    // (or timeoutMs pass), then a little longer for what that brings.
    bool WaitUntilActive(DWORD timeoutMs);

    // The engine's message box owned by this host's window, or null.
    HWND FindMessageBox() const;
    // A message box of this process owned by owner (the progress window's
    // questions), or null.
    static HWND FindMessageBoxOf(HWND owner);
    // A top-level window owned by the host that is not a dialog: the
    // engine's progress window.
    HWND FindProgressWindow() const;

private:
    void Pump(RunResult& result);

    OwnerObject m_owner;
    ScratchFolder m_folder{"ky-engine-host"};
    std::string m_libraryPath;
    HMODULE m_module = nullptr;
    PFN_EXECTASK m_exec = nullptr;
    int m_mode = kExecWindowed;
};

// Reads a message box's text and caption and presses its OK button.
MessageBoxSeen CloseMessageBox(HWND box);

// A point inside the close box of the window's caption, found by asking
// the window what lies under each point near its top right corner.
bool FindCloseBox(HWND window, POINT& at);

}  // namespace enginetest
