/*
 * Plays the front end for the engine inside the test's own process. Load copies the library and
 * resolves its entry point; Run calls that entry and then turns the message loop on the same
 * thread until the done notice arrives or time runs out. The notice is taken from the queue in
 * Pump, while text reports come in through the window procedure, wait in a list shared by the
 * whole process, and are moved into the current result by Pump. Message boxes are found by listing
 * top-level windows and closed from the waiting loop.
 */
#include "tests/engine/EngineHost.h"
#include "tests/harness/Harness.h"

namespace enginetest {

namespace {

const char kHostClass[] = "KyEngineTestHost";

// The engine's reports, as they arrive, until Pump collects them.
std::vector<std::string> g_reports;

// The bytes behind WM_COPYDATA are valid only while the message is being handled, so the text is
// copied here.
LRESULT CALLBACK HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // cbData counts the closing zero: "ok" arrives as 3 bytes and is stored as 2. An empty
        // block is skipped, since cbData - 1 would wrap round.
        if (data && data->dwData == kEngineReportTag && data->cbData > 0) {
            const char* text = static_cast<const char*>(data->lpData);
            g_reports.emplace_back(text, data->cbData - 1);
            if (text[data->cbData - 1] != '\0')
                g_reports.back() += "<not zero-terminated>";
        }
        return TRUE;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

struct Search {
    HWND owner;
    bool dialog;
    HWND found;
};

// Returning TRUE goes on to the next window; FALSE ends the listing at the first match.
BOOL CALLBACK FindOwned(HWND hwnd, LPARAM lParam)
{
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != GetCurrentProcessId() || GetWindow(hwnd, GW_OWNER) != search->owner || !IsWindowVisible(hwnd))
        return TRUE;
    // #32770 is the system's dialog class, which message boxes use. The flag picks either those or
    // everything else.
    if ((harness::ClassName(hwnd) == "#32770") != search->dialog)
        return TRUE;
    search->found = hwnd;
    return FALSE;
}

}  // namespace

// Scans rows downwards and each row from right to left, so the first hit is near the box's top
// right corner.
bool FindCloseBox(HWND window, POINT& at)
{
    RECT r;
    if (!GetWindowRect(window, &r))
        return false;
    for (int y = r.top + 2; y < r.top + 40; y += 2) {
        for (int x = r.right - 2; x > r.right - 60; --x) {
            DWORD_PTR hit = 0;
            if (SendMessageTimeoutA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_BLOCK, 2000, &hit) &&
                hit == HTCLOSE) {
                // Two pixels further in, so that a click doesn't land on the very edge.
                at = {x - 2, y + 2};
                return true;
            }
        }
    }
    return false;
}

// Both texts are read before the click, because the box is gone after it.
MessageBoxSeen CloseMessageBox(HWND box)
{
    MessageBoxSeen seen;
    char buf[4096] = "";
    GetWindowTextA(box, buf, sizeof buf);
    seen.caption = buf;
    buf[0] = 0;
    GetDlgItemTextA(box, 0xFFFF, buf, sizeof buf);
    seen.text = buf;
    SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    return seen;
}

EngineHost::EngineHost()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kHostClass;
    // For a second host in the process this fails, as the class is already there, and the window
    // is made from the first registration.
    RegisterClassA(&wc);
    m_owner.hwnd = CreateWindowExA(0, kHostClass, "Engine test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 640,
                                   480, nullptr, nullptr, wc.hInstance, nullptr);
    m_libraryPath = m_folder / "Worklane.dll";
}

EngineHost::~EngineHost()
{
    if (m_module)
        FreeLibrary(m_module);
    if (m_owner.hwnd)
        DestroyWindow(m_owner.hwnd);
}

// Overwrites an earlier copy. If only the export is missing, the module stays loaded until Unload
// or the destructor.
bool EngineHost::Load()
{
    if (!CopyFileA((TestBinFolder() + "\\Worklane.dll").c_str(), m_libraryPath.c_str(), FALSE))
        return false;
    m_module = LoadLibraryA(m_libraryPath.c_str());
    if (!m_module)
        return false;
    m_exec = reinterpret_cast<PFN_EXECTASK>(reinterpret_cast<void*>(GetProcAddress(m_module, kExecTaskExport)));
    return m_exec != nullptr;
}

// The members are cleared first, so a later Run reports "not started" and the destructor doesn't
// free the module twice.
bool EngineHost::Unload()
{
    HMODULE module = m_module;
    m_module = nullptr;
    m_exec = nullptr;
    return module && FreeLibrary(module);
}

HWND EngineHost::FindMessageBox() const
{
    return FindMessageBoxOf(m_owner.hwnd);
}

HWND EngineHost::FindMessageBoxOf(HWND owner)
{
    // A null owner would match every visible unowned dialog of the process.
    if (!owner)
        return nullptr;
    Search search = {owner, true, nullptr};
    EnumWindows(FindOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND EngineHost::FindProgressWindow() const
{
    Search search = {m_owner.hwnd, false, nullptr};
    EnumWindows(FindOwned, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void EngineHost::Pump(RunResult& result)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The notice is kept from the window procedure. Later ones only raise the count, which
        // lets a test detect a duplicate.
        if (msg.message == WM_TASK_DONE && msg.hwnd == m_owner.hwnd) {
            if (result.notices++ == 0)
                result.wParam = msg.wParam;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    for (std::string& text : g_reports)
        result.reports.push_back(std::move(text));
    g_reports.clear();
}

void EngineHost::PumpFor(DWORD ms, RunResult& result)
{
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps to 0.
    while (GetTickCount() - start < ms) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Pump(result);
    }
}

// When the engine's active window goes away, Wine hands the activation to
// the host as a message its thread handles later, and handling it raises
// the host's window. A run started before that lands under the host on
// the display, where real input can't reach it.
bool EngineHost::WaitUntilActive(DWORD timeoutMs)
{
    RunResult ignored;
    DWORD start = GetTickCount();
    while (GetActiveWindow() != m_owner.hwnd) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Pump(ignored);
    }
    PumpFor(100, ignored);
    return true;
}

RunResult EngineHost::Run(const std::string& script, DWORD timeoutMs, const WhileWaiting& onWait)
{
    return RunWithOwner(script, &m_owner, timeoutMs, onWait);
}

RunResult EngineHost::RunWithOwner(const std::string& script, void* owner, DWORD timeoutMs,
                                   const WhileWaiting& onWait)
{
    RunResult result;
    if (!m_exec)
        return result;
    std::string buffer = script;
    // Drops reports that came in after the previous run's last Pump.
    g_reports.clear();
    result.started = m_exec(&buffer[0], m_mode, owner) != 0;
    // The script's buffer belongs to the caller: spoil it at once, as a
    // front end that reuses it would.
    buffer.assign(buffer.size(), 'x');
    if (!result.started)
        return result;
    DWORD start = GetTickCount();
    // On timeout the result has started set and notices at 0.
    while (result.notices == 0 && GetTickCount() - start < timeoutMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Pump(result);
        HWND box = FindMessageBox();
        // onWait is called on every turn, box or not. A box it leaves up is found again on the
        // next turn.
        if (onWait && !onWait(box))
            continue;
        if (box)
            result.boxes.push_back(CloseMessageBox(box));
    }
    return result;
}

}  // namespace enginetest
