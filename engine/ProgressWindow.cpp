/*
 * Shows how far a run has come while its work goes on in a second thread. The worker reports
 * through Phase, Item and Advance, which store texts and counts under m_lock and set m_changed; a
 * timer on the window's thread calls Show, which copies them out and updates the controls.
 * Stopping travels the other way: the close box sets m_cancelled, and the worker asks for it
 * through Cancelled. The thread that constructs the object owns the window, so Run and the
 * destructor belong on that same thread.
 */
#include "engine/ProgressWindow.h"

#include <commctrl.h>

namespace worklane {

namespace {

constexpr int kClientWidth = 380;
constexpr int kClientHeight = 92;
constexpr int kMargin = 12;
constexpr int kBarRange = 10000;
constexpr UINT kShowTimer = 1;
constexpr UINT kShowEveryMs = 150;

// Centred over the owner, kept inside the work area of the owner's monitor.
POINT PlaceOver(HWND owner, int width, int height)
{
    RECT ownerRect = {};
    GetWindowRect(owner, &ownerRect);
    POINT p = {(ownerRect.left + ownerRect.right - width) / 2, (ownerRect.top + ownerRect.bottom - height) / 2};
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        // Right and bottom are corrected first and left and top last, so a window larger than the
        // work area still has its top left corner in view.
        if (p.x + width > work.right)
            p.x = work.right - width;
        if (p.y + height > work.bottom)
            p.y = work.bottom - height;
        if (p.x < work.left)
            p.x = work.left;
        if (p.y < work.top)
            p.y = work.top;
    }
    return p;
}

}  // namespace

ProgressWindow::ProgressWindow(HINSTANCE module, HWND owner, const std::string& product)
    : m_module(module), m_phase(product)
{
    // Made before the early returns below, because the destructor deletes the lock whether or not
    // a window came about.
    InitializeCriticalSection(&m_lock);
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    // Two runs at once share the class; whichever ends last unregisters it.
    m_registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    if (!m_registered)
        return;

    const DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME;
    RECT frame = {0, 0, kClientWidth, kClientHeight};
    // Grows the client area by caption and frame; left and top turn negative, so the full size is
    // the difference of the edges.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    POINT at = PlaceOver(owner, width, height);
    std::string title = product + " Setup";
    m_window = CreateWindowExA(exStyle, kClassName, title.c_str(), style, at.x, at.y, width, height, owner,
                               nullptr, module, nullptr);
    if (!m_window)
        return;
    // Until this is set, WindowProc finds a null pointer for the messages sent during creation and
    // must cope with it.
    SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_shownAt = GetTickCount();

    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const int lineWidth = kClientWidth - 2 * kMargin;
    m_phaseText = CreateWindowExA(0, "STATIC", product.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, kMargin,
                                  kMargin, lineWidth, 16, m_window, nullptr, module, nullptr);
    m_itemText = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_PATHELLIPSIS, kMargin,
                                 kMargin + 22, lineWidth, 16, m_window, nullptr, module, nullptr);
    m_bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, kMargin, kMargin + 48,
                            lineWidth, 18, m_window, nullptr, module, nullptr);
    for (HWND child : {m_phaseText, m_itemText}) {
        if (child)
            SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (m_bar)
        SendMessageA(m_bar, PBM_SETRANGE32, 0, kBarRange);
    // Shown without taking the activation, and painted at once, since no messages are handled
    // before Run starts its loop.
    ShowWindow(m_window, SW_SHOWNA);
    UpdateWindow(m_window);
}

ProgressWindow::~ProgressWindow()
{
    // The window goes before the class, which cannot be unregistered while a window of it exists.
    if (m_window)
        DestroyWindow(m_window);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    if (m_registered)
        UnregisterClassA(kClassName, m_module);
    DeleteCriticalSection(&m_lock);
}

DWORD WINAPI ProgressWindow::WorkThread(void* parameter)
{
    auto* self = static_cast<ProgressWindow*>(parameter);
    // An exception that left the thread function would end the whole process, so it counts as a
    // failed run instead.
    try {
        self->m_result = (*self->m_work)(*self);
    } catch (...) {
        self->m_result = false;
    }
    return 0;
}

bool ProgressWindow::Run(const std::function<bool(StepObserver&)>& work)
{
    m_work = &work;
    m_result = false;
    HANDLE thread = CreateThread(nullptr, 0, WorkThread, this, 0, nullptr);
    // Without a thread the work is done right here, and its own answer is returned.
    if (!thread)
        return work(*this);
    if (m_window)
        SetTimer(m_window, kShowTimer, kShowEveryMs, nullptr);
    bool ended = false;
    // The time counts from the constructor: work done 200 ms after that keeps the window up for
    // about 500 ms more. The unsigned subtraction stays right when the tick count wraps round.
    while (!ended || (m_window && GetTickCount() - m_shownAt < kShortestShowMs)) {
        // While the worker runs, its end or new input wakes this thread. Afterwards no handle is
        // waited for, and 15 ms at most pass before the loop condition is tested again.
        DWORD wait = MsgWaitForMultipleObjects(ended ? 0 : 1, &thread, FALSE, ended ? 15 : INFINITE, QS_ALLINPUT);
        if (!ended && wait == WAIT_OBJECT_0)
            ended = true;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    CloseHandle(thread);
    if (m_window)
        KillTimer(m_window, kShowTimer);
    // Reports made since the last timer tick would otherwise not appear. A successful run then
    // gets a full bar even if its units fell short of the total; a failed one keeps its position.
    Show();
    if (m_bar && m_result)
        SendMessageA(m_bar, PBM_SETPOS, kBarRange, 0);
    return m_result;
}

// The latest texts and bar position, when they changed.
void ProgressWindow::Show()
{
    // The controls are updated after the lock is released, so the worker does not wait for
    // painting. Clearing m_changed together with the copy means a later report sets it again for
    // the next tick.
    EnterCriticalSection(&m_lock);
    bool changed = m_changed;
    std::string phase = m_phase, item = m_item;
    ULONGLONG total = m_total, done = m_done;
    m_changed = false;
    LeaveCriticalSection(&m_lock);
    if (!changed)
        return;
    if (m_phaseText)
        SetWindowTextA(m_phaseText, phase.c_str());
    if (m_itemText)
        SetWindowTextA(m_itemText, item.c_str());
    if (m_bar) {
        // Scales to kBarRange: 3 of 12 units gives 3 * 10000 / 12 = 2500. A total of 0 leaves the
        // bar empty, and more units than announced stop at its end.
        ULONGLONG at = total ? (done >= total ? kBarRange : done * kBarRange / total) : 0;
        SendMessageA(m_bar, PBM_SETPOS, static_cast<WPARAM>(at), 0);
    }
}

void ProgressWindow::Phase(const std::string& text, ULONGLONG totalUnits, bool cancellable)
{
    EnterCriticalSection(&m_lock);
    m_phase = text;
    m_total = totalUnits;
    m_done = 0;
    m_changed = true;
    LeaveCriticalSection(&m_lock);
    // Written outside the lock because WindowProc reads the flag without taking it.
    InterlockedExchange(&m_cancellable, cancellable ? 1 : 0);
}

void ProgressWindow::Item(const std::string& text)
{
    EnterCriticalSection(&m_lock);
    m_item = text;
    m_changed = true;
    LeaveCriticalSection(&m_lock);
}

void ProgressWindow::Advance(ULONGLONG units)
{
    EnterCriticalSection(&m_lock);
    m_done += units;
    m_changed = true;
    LeaveCriticalSection(&m_lock);
}

bool ProgressWindow::Cancelled()
{
    // Nothing resets the flag, so a stop asked for in one phase still holds in the next.
    return m_cancelled != 0;
}

StepObserver::Answer ProgressWindow::FileInUse(const std::string& path)
{
    std::string text = "The file " + path +
                       " is in use by another program.\n\nClose that program, then choose Retry. Cancel stops the "
                       "setup and undoes what it has done.";
    // Runs on the worker's thread while the owner window belongs to the other one, so the loop in
    // Run has to keep handling messages while the box is open. A box that fails to open returns 0,
    // which counts as Cancel.
    int answer = MessageBoxA(m_window, text.c_str(), "Setup", MB_RETRYCANCEL | MB_ICONWARNING);
    return answer == IDRETRY ? Answer::Retry : Answer::Cancel;
}

// The close box stops the run while stopping is offered.
LRESULT CALLBACK ProgressWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_CLOSE) {
        if (self && self->m_cancellable)
            InterlockedExchange(&self->m_cancelled, 1);
        // Not passed on: the default handling of WM_CLOSE would destroy the window under a running
        // worker.
        return 0;
    }
    if (message == WM_TIMER && wParam == kShowTimer && self) {
        self->Show();
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace worklane
