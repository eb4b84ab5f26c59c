#include "engine/ProgressWindow.h"

#include "engine/EngineTexts.h"
#include "engine/ScriptRules.h"

#include <commctrl.h>

namespace worklane {

namespace {

constexpr int kClientWidth = 380;
constexpr int kClientHeight = 124;
constexpr int kMargin = 12;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr int kBarRange = 1000;
constexpr UINT_PTR kTimerId = 1;
// Often enough for the bar to move smoothly, seldom enough that drawing
// costs the run nothing worth measuring: each change of a control is a
// round trip to the server and the display under Wine.
constexpr UINT kTickMs = 100;
// Posted by the work thread when it has a question for the user.
constexpr UINT kAskFileInUse = WM_APP + 1;
// Posted by AskCurrentToStop: the stop question, as Cancel asks it.
constexpr UINT kAskStop = WM_APP + 2;

// The window of the run that works in this process, while its work runs.
HWND volatile g_current = nullptr;

// The item line while a shutdown or log-off is held, and the reason
// Windows shows for the window.
constexpr const char kHeldShutdownLine[] = "Windows is waiting until the setup has finished.";

std::string ShutdownReason(const std::string& product)
{
    return product + " Setup is changing this computer. Ending Windows now would leave it half done: wait "
                     "until the setup has finished, or stop it with Cancel.";
}

class Lock {
public:
    explicit Lock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~Lock() { LeaveCriticalSection(&m_cs); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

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

// The bar's position for done units of total; a run that has nothing to
// count keeps the bar empty until it has finished.
int BarPosition(ULONGLONG done, ULONGLONG total)
{
    if (!total)
        return 0;
    if (done >= total)
        return kBarRange;
    return static_cast<int>(done * kBarRange / total);
}

// The message box owned by the window in lParam gets a No.
BOOL CALLBACK AnswerNo(HWND hwnd, LPARAM lParam)
{
    char name[16] = "";
    GetClassNameA(hwnd, name, sizeof name);
    if (GetWindow(hwnd, GW_OWNER) != reinterpret_cast<HWND>(lParam) || lstrcmpA(name, "#32770") != 0)
        return TRUE;
    PostMessageA(hwnd, WM_COMMAND, IDNO, 0);
    return FALSE;
}

std::string FileInUseText(const std::string& path)
{
    return Say(EngineText::FileInUseBefore) + path + Say(EngineText::FileInUseAfter);
}

}  // namespace

// A file-in-use question handed from the work thread to the window's.
struct ProgressWindow::Question {
    std::string path;
    Answer answer = Answer::Cancel;
    HANDLE answered = nullptr;
};

ProgressWindow::ProgressWindow(HINSTANCE module, HWND owner, const std::string& product)
    : m_module(module), m_owner(owner), m_product(product), m_phase(product)
{
    InitializeCriticalSection(&m_lock);
    m_windowThread = GetCurrentThreadId();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_APPSTARTING));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kClassName;
    // Two runs at once share the class; whichever ends last unregisters it.
    m_registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    if (!m_registered)
        return;

    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME;
    RECT frame = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    POINT at = PlaceOver(owner, width, height);
    std::string title = SetupCaption(product);
    m_window = CreateWindowExA(exStyle, kClassName, title.c_str(), style, at.x, at.y, width, height, owner,
                               nullptr, module, this);
    if (!m_window)
        return;
    m_shownAt = GetTickCount();

    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const int lineWidth = kClientWidth - 2 * kMargin;
    m_phaseText = CreateWindowExA(0, "STATIC", product.c_str(), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, kMargin,
                                  kMargin, lineWidth, 16, m_window, nullptr, module, nullptr);
    m_itemText = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_PATHELLIPSIS, kMargin,
                                 kMargin + 22, lineWidth, 16, m_window, nullptr, module, nullptr);
    m_bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, kMargin, kMargin + 48,
                            lineWidth, 18, m_window, nullptr, module, nullptr);
    m_cancel = CreateWindowExA(0, "BUTTON", Say(EngineText::Cancel), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                               kClientWidth - kMargin - kButtonWidth, kMargin + 76, kButtonWidth, kButtonHeight,
                               m_window, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDCANCEL)), module, nullptr);
    for (HWND child : {m_phaseText, m_itemText, m_cancel}) {
        if (child)
            SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (m_bar)
        SendMessageA(m_bar, PBM_SETRANGE32, 0, kBarRange);
    ShowWindow(m_window, SW_SHOWNA);
    UpdateWindow(m_window);
}

ProgressWindow::~ProgressWindow()
{
    if (m_window) {
        KillTimer(m_window, kTimerId);
        DestroyWindow(m_window);
    }
    // Whatever is still queued for the window goes now, while its code is
    // still there to be called.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (m_registered)
        UnregisterClassA(kClassName, m_module);
    DeleteCriticalSection(&m_lock);
}

bool ProgressWindow::Run(const std::function<bool(StepObserver&)>& work)
{
    m_work = &work;
    m_result = false;
    m_error = nullptr;
    m_running = true;
    HANDLE thread = nullptr;
    if (m_window) {
        Show();
        SetTimer(m_window, kTimerId, kTickMs, nullptr);
        thread = CreateThread(nullptr, 0, WorkThread, this, 0, nullptr);
    }
    if (thread) {
        m_thread = thread;
        HoldShutdown(true);
        InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&g_current), m_window);
        PumpUntil(thread, 0);
        WaitForSingleObject(thread, INFINITE);
        InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&g_current), nullptr, m_window);
        HoldShutdown(false);
        m_thread = nullptr;
        CloseHandle(thread);
    } else {
        // No window, or no thread for the work: the work runs here, and the
        // window, if there is one, waits until it has finished.
        WorkThread(this);
    }
    m_running = false;
    m_work = nullptr;
    if (m_window) {
        KillTimer(m_window, kTimerId);
        if (m_result) {
            Lock lock(m_lock);
            m_total = m_done = 1;
        }
        Show();
        PumpUntil(nullptr, m_shownAt + kShortestShowMs);
    }
    if (m_error)
        std::rethrow_exception(m_error);
    return m_result;
}

bool ProgressWindow::AskCurrentToStop()
{
    HWND window = static_cast<HWND>(
        InterlockedCompareExchangePointer(reinterpret_cast<void* volatile*>(&g_current), nullptr, nullptr));
    return window && PostMessageA(window, kAskStop, 0, 0);
}

// The two calls came with Windows Vista: looked up by name, so that the
// library loads wherever they are missing and the run goes on without.
void ProgressWindow::HoldShutdown(bool hold)
{
    using CreateReason = BOOL(WINAPI*)(HWND, LPCWSTR);
    using DestroyReason = BOOL(WINAPI*)(HWND);
    HMODULE user = GetModuleHandleA("user32.dll");
    if (!user || !m_window || hold == m_shutdownHeld)
        return;
    if (!hold) {
        auto destroy = reinterpret_cast<DestroyReason>(
            reinterpret_cast<void*>(GetProcAddress(user, "ShutdownBlockReasonDestroy")));
        if (destroy)
            destroy(m_window);
        m_shutdownHeld = false;
        return;
    }
    auto create = reinterpret_cast<CreateReason>(
        reinterpret_cast<void*>(GetProcAddress(user, "ShutdownBlockReasonCreate")));
    std::string reason = ShutdownReason(m_product);
    int n = MultiByteToWideChar(CP_ACP, 0, reason.c_str(), -1, nullptr, 0);
    if (!create || n <= 0)
        return;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, reason.c_str(), -1, &wide[0], n);
    m_shutdownHeld = create(m_window, wide.c_str()) != FALSE;
}

// Exceptions must not cross the thread's entry: what work throws is kept
// for Run to throw again on the window's thread.
DWORD WINAPI ProgressWindow::WorkThread(void* parameter)
{
    auto* self = static_cast<ProgressWindow*>(parameter);
    try {
        self->m_result = (*self->m_work)(*self);
    } catch (...) {
        self->m_error = std::current_exception();
    }
    return 0;
}

// Answers the window's messages until the work thread has ended (thread)
// or the tick count has reached deadline (no thread). Esc reaches the
// window through the dialog keys.
void ProgressWindow::PumpUntil(HANDLE thread, DWORD deadline)
{
    for (;;) {
        DWORD wait = INFINITE;
        if (!thread) {
            LONG left = static_cast<LONG>(deadline - GetTickCount());
            if (left <= 0)
                return;
            wait = static_cast<DWORD>(left);
        }
        DWORD woken = MsgWaitForMultipleObjects(thread ? 1 : 0, &thread, FALSE, wait, QS_ALLINPUT);
        if ((thread && woken == WAIT_OBJECT_0) || woken == WAIT_TIMEOUT || woken == WAIT_FAILED)
            return;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Not ours to take: left for the thread's owner.
                PostQuitMessage(static_cast<int>(msg.wParam));
                if (!thread)
                    return;
                break;
            }
            if (!IsDialogMessageA(m_window, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
    }
}

// Brings the window up to date with what the work side has left: texts
// and bar only when they changed, Cancel only while it is on offer.
void ProgressWindow::Show()
{
    std::string phase, item;
    bool newPhase, newItem;
    int pos;
    bool offerCancel;
    {
        Lock lock(m_lock);
        newPhase = m_phaseSerial != m_shownPhase;
        newItem = m_itemSerial != m_shownItem;
        if (newPhase)
            phase = m_phase;
        if (newItem)
            item = m_item;
        m_shownPhase = m_phaseSerial;
        m_shownItem = m_itemSerial;
        pos = BarPosition(m_done, m_total);
        offerCancel = m_running && m_cancellable && !m_cancelled;
    }
    if (newPhase && m_phaseText)
        SetWindowTextA(m_phaseText, phase.c_str());
    // After a shutdown or log-off was held the item line says why for a
    // while, then shows the work again.
    bool held = m_running && m_heldShutdownAt && GetTickCount() - m_heldShutdownAt < kHeldShutdownShowMs;
    if (held != m_showingHeld) {
        m_showingHeld = held;
        if (!held) {
            Lock lock(m_lock);
            item = m_item;
        }
        newItem = true;
    }
    if (newItem && m_itemText)
        SetWindowTextA(m_itemText, held ? kHeldShutdownLine : item.c_str());
    if (pos != m_shownPos && m_bar) {
        SendMessageA(m_bar, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
        m_shownPos = pos;
    }
    if (offerCancel != m_shownCancel) {
        if (m_cancel)
            EnableWindow(m_cancel, offerCancel);
        if (HMENU menu = GetSystemMenu(m_window, FALSE))
            EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (offerCancel ? MF_ENABLED : MF_GRAYED));
        m_shownCancel = offerCancel;
    }
}

// Cancel, Esc and the close box: asks first, and only a Yes stops the
// run. Nothing is asked while the stretch under way cannot be stopped.
void ProgressWindow::AskToStop()
{
    {
        Lock lock(m_lock);
        if (!m_running || m_asking || m_cancelled || !m_cancellable)
            return;
    }
    m_asking = m_askingToStop = true;
    int answer = MessageBoxA(m_window, Say(EngineText::StopQuestion), FailureCaption(m_product).c_str(),
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    m_asking = m_askingToStop = false;
    if (answer == IDYES) {
        Lock lock(m_lock);
        if (m_cancellable)
            m_cancelled = true;
    }
    Show();
    AnswerFileInUse();
}

// The work has finished while the user was asked whether to stop it:
// there is nothing left to stop, so the question goes as if answered No.
void ProgressWindow::WithdrawStopQuestion()
{
    EnumThreadWindows(GetCurrentThreadId(), AnswerNo, reinterpret_cast<LPARAM>(m_window));
}

// Shows the work thread's question and hands back the answer. A question
// that comes while another is up waits for that one; after a confirmed
// stop the answer is Cancel without asking.
void ProgressWindow::AnswerFileInUse()
{
    if (m_asking)
        return;
    Question* question;
    bool cancelled;
    {
        Lock lock(m_lock);
        question = m_question;
        cancelled = m_cancelled;
    }
    if (!question)
        return;
    Answer answer = Answer::Cancel;
    if (!cancelled) {
        m_asking = true;
        int pressed = MessageBoxA(m_window, FileInUseText(question->path).c_str(),
                                  FailureCaption(m_product).c_str(), MB_RETRYCANCEL | MB_ICONWARNING);
        m_asking = false;
        answer = pressed == IDRETRY ? Answer::Retry : Answer::Cancel;
    }
    {
        Lock lock(m_lock);
        m_question = nullptr;
    }
    question->answer = answer;
    SetEvent(question->answered);
}

void ProgressWindow::Phase(const std::string& text, ULONGLONG totalUnits, bool cancellable)
{
    Lock lock(m_lock);
    m_phase = text;
    ++m_phaseSerial;
    m_total = totalUnits;
    m_done = 0;
    m_cancellable = cancellable;
}

void ProgressWindow::Item(const std::string& text)
{
    Lock lock(m_lock);
    m_item = text;
    ++m_itemSerial;
}

void ProgressWindow::Advance(ULONGLONG units)
{
    Lock lock(m_lock);
    m_done += units;
}

bool ProgressWindow::Cancelled()
{
    Lock lock(m_lock);
    return m_cancelled;
}

// Asked on the window's thread: the work thread posts the question and
// waits for the answer, and never sends to a window that might be waiting
// on it. When the work runs on the window's own thread (no window, or no
// thread could be had) the question is asked right here.
StepObserver::Answer ProgressWindow::FileInUse(const std::string& path)
{
    if (!m_window || GetCurrentThreadId() == m_windowThread) {
        int pressed = MessageBoxA(m_window ? m_window : m_owner, FileInUseText(path).c_str(),
                                  FailureCaption(m_product).c_str(), MB_RETRYCANCEL | MB_ICONWARNING);
        return pressed == IDRETRY ? Answer::Retry : Answer::Cancel;
    }
    Question question;
    question.path = path;
    question.answered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!question.answered)
        return Answer::Cancel;
    {
        Lock lock(m_lock);
        m_question = &question;
    }
    if (PostMessageA(m_window, kAskFileInUse, 0, 0)) {
        WaitForSingleObject(question.answered, INFINITE);
    } else {
        Lock lock(m_lock);
        m_question = nullptr;
    }
    CloseHandle(question.answered);
    return question.answer;
}

LRESULT ProgressWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TIMER:
        if (wParam == kTimerId) {
            Show();
            if (m_askingToStop && m_thread && WaitForSingleObject(m_thread, 0) == WAIT_OBJECT_0)
                WithdrawStopQuestion();
            return 0;
        }
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            AskToStop();
            return 0;
        }
        break;
    case WM_CLOSE:
        AskToStop();
        return 0;
    case kAskFileInUse:
        AnswerFileInUse();
        return 0;
    case kAskStop:
        AskToStop();
        return 0;
    case WM_QUERYENDSESSION:
        // Ending Windows under the work would leave the machine half
        // changed: held while it runs, with the reason on show.
        if (!m_running)
            return TRUE;
        m_heldShutdownAt = GetTickCount() | 1;
        Show();
        return FALSE;
    default:
        break;
    }
    return DefWindowProcA(m_window, message, wParam, lParam);
}

// The object comes with WM_NCCREATE; messages before it, and any
// exception, get the default answer: nothing may unwind into the system.
LRESULT CALLBACK ProgressWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self || self->m_window != hwnd)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    try {
        return self->Handle(message, wParam, lParam);
    } catch (...) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace worklane
