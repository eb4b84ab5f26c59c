/*
 * Runs a dialog on its own thread while the test thread watches it from outside. A DialogProbe
 * passes the window handle across: WaitShown polls it until the dialog is in the foreground, and
 * EndDialogThread uses it to cancel the dialog and join the thread. The remaining helpers query
 * another thread's input state, convert coordinates, compare screen pixels with expected pictures
 * and put test files on disk.
 */
#include "tests/skin/SkinGuiSupport.h"

#include <cstdio>

namespace skintest {

// The new thread gets this object's address and may run the body before the constructor returns,
// so the object must stay in place while the thread runs.
UiThread::UiThread(std::function<void()> body)
    : m_body(std::move(body))
{
    m_hThread = CreateThread(nullptr, 0, Entry, this, 0, &m_id);
}

UiThread::~UiThread()
{
    if (m_hThread) {
        Join(10000);
        CloseHandle(m_hThread);
    }
}

// No exception may leave the thread's entry.
DWORD WINAPI UiThread::Entry(LPVOID self)
{
    try {
        static_cast<UiThread*>(self)->m_body();
    } catch (...) {
        std::fprintf(stderr, "UiThread: exception in the dialog thread\n");
        return 1;
    }
    return 0;
}

bool UiThread::Join(DWORD ms)
{
    // A thread that was never created counts as joined; a timeout gives false.
    return !m_hThread || WaitForSingleObject(m_hThread, ms) == WAIT_OBJECT_0;
}

namespace {

LRESULT CALLBACK BackdropProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Clicking the backdrop must not activate it, since that would take the foreground from the
    // dialog under test.
    if (msg == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

}  // namespace

Backdrop::Backdrop(const RECT& r, COLORREF clr)
{
    m_hBrush = CreateSolidBrush(clr);
    char name[32];
    // The background brush belongs to the window class, so each colour needs a class name of its
    // own: RGB(255, 0, 0) gives SkinBackdrop0000FF.
    std::snprintf(name, sizeof(name), "SkinBackdrop%06lX", static_cast<unsigned long>(clr));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = BackdropProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = m_hBrush;
    wc.lpszClassName = name;
    RegisterClassA(&wc);
    m_hWnd = CreateWindowExA(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, name, "", WS_POPUP, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    UpdateWindow(m_hWnd);
}

Backdrop::~Backdrop()
{
    // The window goes before the brush that its class erases the background with.
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    if (m_hBrush)
        DeleteObject(m_hBrush);
}

bool WaitShown(const DialogProbe& probe, DWORD timeoutMs)
{
    bool shown = harness::WaitFor([&] {
        HWND h = probe.hWnd.load();
        // Being visible is not enough: the tests send real input, and hot tracking depends on the
        // dialog being active.
        return h && IsWindowVisible(h) && GetForegroundWindow() == h;
    }, timeoutMs);
    // Painting follows the showing; pixels are read after it settles.
    harness::PumpFor(500);
    return shown;
}

bool EndDialogThread(const DialogProbe& probe, UiThread& thread)
{
    HWND h = probe.hWnd.load();
    // Posting returns at once, so a busy dialog cannot block the caller and the wait stays limited
    // to the five seconds of Join. Without a window only the join is tried.
    if (h)
        PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return thread.Join(5000);
}

HWND CaptureOf(DWORD threadId)
{
    GUITHREADINFO gti = {};
    gti.cbSize = sizeof(gti);
    // GetCapture would report only the calling thread's capture. A failed query gives null, the
    // same as no capture.
    return GetGUIThreadInfo(threadId, &gti) ? gti.hwndCapture : nullptr;
}

HWND ActiveOf(DWORD threadId)
{
    GUITHREADINFO gti = {};
    gti.cbSize = sizeof(gti);
    return GetGUIThreadInfo(threadId, &gti) ? gti.hwndActive : nullptr;
}

POINT ScreenPoint(HWND hWnd, int x, int y)
{
    POINT p = {x, y};
    ClientToScreen(hWnd, &p);
    return p;
}

RECT ScreenRect(HWND hWnd, int x, int y, int w, int h)
{
    POINT p = ScreenPoint(hWnd, x, y);
    // Right and bottom are exclusive, so the rectangle is exactly w by h pixels.
    return RECT{p.x, p.y, p.x + w, p.y + h};
}

Diff Compare(const Picture& expected, const harness::Shot& shot)
{
    Diff d;
    if (expected.width != shot.Width() || expected.height != shot.Height()) {
        // A size mismatch counts as -1, so checks for a count of zero fail without reading pixels
        // out of range.
        d.count = -1;
        d.first = "size " + std::to_string(shot.Width()) + "x" + std::to_string(shot.Height());
        return d;
    }
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (expected.At(x, y) == shot.At(x, y))
                continue;
            // Every difference is counted but only the first four are described: ten wrong pixels
            // give a count of 10 and four entries. Colours print as COLORREF values, with blue
            // first, so pure red reads 0000FF.
            if (++d.count <= 4) {
                char line[96];
                std::snprintf(line, sizeof(line), " (%d,%d) want %06lX got %06lX", x, y,
                              static_cast<unsigned long>(expected.At(x, y)), static_cast<unsigned long>(shot.At(x, y)));
                d.first += line;
            }
        }
    }
    return d;
}

Picture Grab(const RECT& r)
{
    harness::Shot shot(r);
    Picture pic(shot.Width(), shot.Height(), 0);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            pic.Set(x, y, shot.At(x, y));
    return pic;
}

namespace {

std::string TestFolder()
{
    // CreateDirectoryA makes one level at a time, so the parent comes first. Folders left from an
    // earlier call make it fail harmlessly.
    CreateDirectoryA("C:\\kytest", nullptr);
    CreateDirectoryA("C:\\kytest\\skin", nullptr);
    return "C:\\kytest\\skin\\";
}

}  // namespace

std::string WriteTestFile(const std::string& name, const std::string& bytes)
{
    std::string path = TestFolder() + name;
    harness::WriteFile(path, bytes);
    return path;
}

std::string MakeTestFolder(const std::string& name)
{
    std::string path = TestFolder() + name;
    // A folder under a file's name gives the tests a path that exists but cannot be read as a
    // bitmap.
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

}  // namespace skintest
