#include "framework/CWnd.h"
#include "framework/CPlainArray.h"
#include "framework/Memory.h"

namespace {

struct WindowEntry {
    HWND hWnd;
    CWnd* pWnd;
};

// The one map from window handles to their objects, kept sorted by handle:
// a program has a few dozen windows, and a sorted array is the smallest
// code that finds one. Only the user-interface thread touches it.
CPlainArray<WindowEntry>& WindowMap()
{
    static CPlainArray<WindowEntry> map;
    return map;
}

// The index of hWnd's entry, or where it would go.
size_t Slot(const CPlainArray<WindowEntry>& map, HWND hWnd)
{
    size_t lo = 0, hi = map.GetSize();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (reinterpret_cast<UINT_PTR>(map[mid].hWnd) < reinterpret_cast<UINT_PTR>(hWnd))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool Holds(const CPlainArray<WindowEntry>& map, size_t i, HWND hWnd)
{
    return i < map.GetSize() && map[i].hWnd == hWnd;
}

}  // namespace

CWnd::~CWnd()
{
    if (m_bSubclassed)
        UnsubclassWindow();
    else if (m_hWnd)
        Detach();
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    const CPlainArray<WindowEntry>& map = WindowMap();
    size_t i = Slot(map, hWnd);
    return Holds(map, i, hWnd) ? map[i].pWnd : nullptr;
}

// A window the map cannot take would have no object: its messages would
// get only the default processing, and a dialog could never be closed.
void CWnd::Attach(HWND hWnd)
{
    m_hWnd = hWnd;
    CPlainArray<WindowEntry>& map = WindowMap();
    size_t i = Slot(map, hWnd);
    if (Holds(map, i, hWnd))
        map[i].pWnd = this;
    else if (!map.InsertAt(i, WindowEntry{hWnd, this}))
        EndOutOfMemory(sizeof(WindowEntry) * (map.GetSize() + 1));
}

void CWnd::Detach()
{
    CPlainArray<WindowEntry>& map = WindowMap();
    size_t i = Slot(map, m_hWnd);
    if (Holds(map, i, m_hWnd) && map[i].pWnd == this)
        map.RemoveAt(i);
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
    LRESULT result = 0;
    if (self->OnMessage(msg, wParam, lParam, result))
        return result;
    return self->DefWindowProc(msg, wParam, lParam);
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
