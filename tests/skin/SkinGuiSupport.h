// Running test dialogs on the screen for the skin tests: each dialog runs
// modally on a user-interface thread of its own while the test thread
// drives real input and reads pixels back.
#pragma once
#include "tests/harness/Harness.h"
#include "tests/skin/SkinFixtures.h"

#include <windows.h>
#include <atomic>
#include <functional>
#include <string>

namespace skintest {

// A thread that runs body (typically: show a backdrop, run a dialog) and
// is waited for, bounded, when the object goes.
class UiThread {
public:
    explicit UiThread(std::function<void()> body);
    ~UiThread();
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // Waits for the thread's end; false when it is still running after ms.
    bool Join(DWORD ms);
    DWORD Id() const { return m_id; }

private:
    static DWORD WINAPI Entry(LPVOID self);
    std::function<void()> m_body;
    HANDLE m_hThread = nullptr;
    DWORD m_id = 0;
};

// A plain top-level window of one colour, never activated: what lies
// behind the windows under test.
class Backdrop {
public:
    Backdrop(const RECT& screenRect, COLORREF clr);
    ~Backdrop();
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

private:
    HWND m_hWnd = nullptr;
    HBRUSH m_hBrush = nullptr;
};

// The state of a dialog running on a UiThread, as the test thread sees it.
struct DialogProbe {
    std::atomic<HWND> hWnd{nullptr};
    std::atomic<int> clicked[3] = {{0}, {0}, {0}};
    std::atomic<int> doubleClicked{0};
};

// Waits until the dialog is on the screen, in front and painted.
bool WaitShown(const DialogProbe& probe, DWORD timeoutMs = 5000);
// Asks the dialog to end (IDCANCEL) and waits for its thread.
bool EndDialogThread(const DialogProbe& probe, UiThread& thread);

// The window that holds the mouse capture, and the active window, of a
// thread.
HWND CaptureOf(DWORD threadId);
HWND ActiveOf(DWORD threadId);

// A screen rectangle at a client point of a window, w x h.
RECT ScreenRect(HWND hWnd, int x, int y, int w, int h);
POINT ScreenPoint(HWND hWnd, int x, int y);

// Pixel differences between expectation and screen, with the first few.
struct Diff {
    int count = 0;
    std::string first;
};
Diff Compare(const Picture& expected, const harness::Shot& shot);
// The screen rectangle as a Picture.
Picture Grab(const RECT& screenRect);

// Writes a file, or makes a folder, in the tests' own folder; returns its
// path.
std::string WriteTestFile(const std::string& name, const std::string& bytes);
std::string MakeTestFolder(const std::string& name);

}  // namespace skintest
