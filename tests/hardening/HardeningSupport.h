// What the hardening tests share: a bounded check that a window still
// answers, environment variables set for the programs a test starts, and
// the end of a run with the program's own Cancel handling.
#pragma once
#include "tests/app/SetupRun.h"

#include <windows.h>
#include <string>

namespace hardening {

// The window's thread answers a message within timeoutMs.
bool Responsive(HWND hWnd, DWORD timeoutMs = 5000);

SIZE WindowSize(HWND hWnd);

// The window has a region of its own; when it has, whether the point (in
// window coordinates) lies in it.
bool HasRegion(HWND hWnd);
bool InRegion(HWND hWnd, int x, int y);

// Sets an environment variable of the test process, inherited by every
// program it starts, for the object's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had;
};

// Closes the main window as the Escape key would (WM_CLOSE, the dialog's
// Cancel) and waits, bounded, for the process to end. True when it ended
// with exit code 0.
bool CloseMain(SetupRun& run, DWORD timeoutMs = 15000);

}  // namespace hardening
