#include "framework/CWnd.h"
#include "support/CProcessLog.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

struct WindowEntry {
    HWND hWnd;
    CWnd* pWnd;
};

// The one map from window handles to their objects, kept sorted by handle:
// a program has a few dozen windows, and a sorted array is the smallest
// code that finds one. Only the user-interface thread touches it.
std::vector<WindowEntry>& WindowMap()
{
    static std::vector<WindowEntry> map;
    return map;
}

// The entry of hWnd, or where it would go.
std::vector<WindowEntry>::iterator Slot(std::vector<WindowEntry>& map, HWND hWnd)
{
    return std::lower_bound(map.begin(), map.end(), hWnd,
                            [](const WindowEntry& e, HWND h) { return std::less<HWND>()(e.hWnd, h); });
}

}  // namespace

void ReportCallbackException(const char* where, UINT msg)
{
    theLog.Write("%s: exception while handling message 0x%04X", where, msg);
}

CWnd::~CWnd()
{
    if (m_bSubclassed)
        UnsubclassWindow();
    else if (m_hWnd)
        Detach();
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    auto& map = WindowMap();
    auto it = Slot(map, hWnd);
    return it != map.end() && it->hWnd == hWnd ? it->pWnd : nullptr;
}

void CWnd::Attach(HWND hWnd)
{
    m_hWnd = hWnd;
    auto& map = WindowMap();
    auto it = Slot(map, hWnd);
    if (it != map.end() && it->hWnd == hWnd)
        it->pWnd = this;
    else
        map.insert(it, WindowEntry{hWnd, this});
}

void CWnd::Detach()
{
    auto& map = WindowMap();
    auto it = Slot(map, m_hWnd);
    if (it != map.end() && it->hWnd == m_hWnd && it->pWnd == this)
        map.erase(it);
    m_hWnd = nullptr;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND hCtl = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    return hCtl ? SubclassWindow(hCtl) : FALSE;
}

// Classic subclassing: the control's procedure is swapped for
// SubclassProc, which finds the object through the window map, and the
// procedure it replaced is kept here for the default processing.
BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (m_hWnd || FromHandle(hWnd))
        return FALSE;
    Attach(hWnd);
    LONG_PTR previous = SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
    if (!previous) {
        Detach();
        return FALSE;
    }
    m_pfnSuper = reinterpret_cast<WNDPROC>(previous);
    m_bSubclassed = true;
    PreSubclassWindow();
    return TRUE;
}

void CWnd::UnsubclassWindow()
{
    if (!m_bSubclassed)
        return;
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_bSubclassed = false;
    Detach();
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CWnd* self = FromHandle(hWnd);
    if (!self)
        return ::DefWindowProcA(hWnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // The window goes: its own procedure is back in place before it
        // sees the last message; the object stays with its owner, unbound.
        WNDPROC super = self->m_pfnSuper;
        self->UnsubclassWindow();
        return CallWindowProcA(super, hWnd, msg, wParam, lParam);
    }
    return CallbackFirewall("control", msg, 0, [&]() -> LRESULT {
        LRESULT result = 0;
        if (self->OnMessage(msg, wParam, lParam, result))
            return result;
        return self->DefWindowProc(msg, wParam, lParam);
    });
}

bool CWnd::OnMessage(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcA(m_pfnSuper, m_hWnd, msg, wParam, lParam);
}

bool CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT&)
{
    return false;
}

bool CWnd::ReflectToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    HWND hChild = nullptr;
    switch (msg) {
    case WM_DRAWITEM:
        hChild = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
        break;
    case WM_COMMAND:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
        hChild = reinterpret_cast<HWND>(lParam);
        break;
    default:
        return false;
    }
    CWnd* child = hChild ? FromHandle(hChild) : nullptr;
    return child && child->OnChildNotify(msg, wParam, lParam, result);
}

CString CWnd::GetWindowText() const
{
    int n = ::GetWindowTextLengthA(m_hWnd);
    CString s;
    if (n > 0) {
        ::GetWindowTextA(m_hWnd, s.GetBuffer(n + 1), n + 1);
        s.ReleaseBuffer();
    }
    return s;
}
