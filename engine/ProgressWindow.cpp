#include "engine/ProgressWindow.h"

#include <commctrl.h>

namespace worklane {

namespace {

constexpr int kClientWidth = 380;
constexpr int kClientHeight = 92;
constexpr int kMargin = 12;
constexpr int kBarUnits = 1000;  // of the bar for each step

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

ProgressWindow::ProgressWindow(HINSTANCE module, HWND owner, const std::string& product, size_t stepCount)
    : m_module(module), m_stepCount(stepCount ? stepCount : 1)
{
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
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    POINT at = PlaceOver(owner, width, height);
    std::string title = product + " Setup";
    m_window = CreateWindowExA(exStyle, kClassName, title.c_str(), style, at.x, at.y, width, height, owner,
                               nullptr, module, nullptr);
    if (!m_window)
        return;
    m_shownAt = GetTickCount();

    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const int lineWidth = kClientWidth - 2 * kMargin;
    HWND name = CreateWindowExA(0, "STATIC", product.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, kMargin,
                                kMargin, lineWidth, 16, m_window, nullptr, module, nullptr);
    m_stepText = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_PATHELLIPSIS, kMargin,
                                 kMargin + 22, lineWidth, 16, m_window, nullptr, module, nullptr);
    m_bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, kMargin, kMargin + 48,
                            lineWidth, 18, m_window, nullptr, module, nullptr);
    for (HWND child : {name, m_stepText}) {
        if (child)
            SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (m_bar)
        SendMessageA(m_bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(m_stepCount * kBarUnits));
    ShowWindow(m_window, SW_SHOWNA);
    UpdateWindow(m_window);
    Pump();
}

ProgressWindow::~ProgressWindow()
{
    if (m_window)
        DestroyWindow(m_window);
    Pump();
    if (m_registered)
        UnregisterClassA(kClassName, m_module);
}

void ProgressWindow::BeginStep(size_t index, const std::string& text)
{
    m_index = index;
    Item(text);
    SetBar(index, 0, 0);
    Pump();
}

void ProgressWindow::Complete()
{
    if (m_bar)
        SendMessageA(m_bar, PBM_SETPOS, static_cast<WPARAM>(m_stepCount * kBarUnits), 0);
    Pump();
    while (m_window && GetTickCount() - m_shownAt < kShortestShowMs) {
        Sleep(15);
        Pump();
    }
}

void ProgressWindow::Item(const std::string& text)
{
    if (m_stepText) {
        SetWindowTextA(m_stepText, text.c_str());
        UpdateWindow(m_stepText);
    }
}

void ProgressWindow::Fraction(ULONGLONG done, ULONGLONG total)
{
    SetBar(m_index, done, total);
}

void ProgressWindow::SetBar(size_t index, ULONGLONG done, ULONGLONG total)
{
    if (!m_bar)
        return;
    ULONGLONG share = total ? done * kBarUnits / total : 0;
    SendMessageA(m_bar, PBM_SETPOS, static_cast<WPARAM>(index * kBarUnits + share), 0);
}

// The run's steps happen on this thread, so it answers its window's
// messages between them and while a long copy goes on.
void ProgressWindow::Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A run cannot be stopped halfway: closing the window is ignored.
LRESULT CALLBACK ProgressWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
        return 0;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace worklane
