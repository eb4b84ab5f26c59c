/*
 * Runs a modal dialog by tying its window to a C++ object and routing the window's messages to
 * virtual methods. DoModal passes the object through DialogBoxParamA; WM_INITDIALOG attaches it to
 * the handle, and DialogProc looks it up by that handle for later messages until WM_NCDESTROY lets
 * go. UpdateData drives one exchange routine in both directions, first to fill the controls and,
 * on OK, to read them back. Placement comes after OnInitDialog, so that a dialog which moved
 * itself is left where it is.
 */
#include "framework/CDialog.h"
#include "framework/CWinApp.h"

void DDX_Control(CDataExchange* pDX, int nID, CWnd& ctl)
{
    // Each UpdateData runs the exchange again, so a control that already has its handle must not
    // be subclassed a second time.
    if (!ctl.m_hWnd)
        ctl.SubclassDlgItem(static_cast<UINT>(nID), pDX->m_pDlg);
}

void DDX_Text(CDataExchange* pDX, int nID, CString& value)
{
    HWND hCtl = pDX->m_pDlg->GetDlgItem(nID);
    if (!hCtl)
        return;
    if (pDX->m_bSaveAndValidate) {
        int n = GetWindowTextLengthA(hCtl);
        // Emptied first, so that a blank control yields an empty string rather than the earlier
        // value.
        value.Empty();
        if (n > 0) {
            // The extra byte holds the terminating zero: three characters need a buffer of four.
            GetWindowTextA(hCtl, value.GetBuffer(n + 1), n + 1);
            value.ReleaseBuffer();
        }
    } else {
        SetWindowTextA(hCtl, value);
    }
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParent)
    : m_nIDTemplate(nIDTemplate), m_pParent(pParent)
{
}

INT_PTR CDialog::DoModal()
{
    HWND hOwner = m_pParent ? m_pParent->m_hWnd : nullptr;
    // A parent object that has no window at this moment falls back to the main window as well.
    if (!hOwner) {
        CWnd* pMain = AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr;
        if (pMain && pMain != this)
            hOwner = pMain->m_hWnd;
    }
    INT_PTR r = DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate),
                                hOwner, DialogProc, reinterpret_cast<LPARAM>(this));
    return r;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate != FALSE);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // The controls are read while they still exist; the caller of DoModal finds the values in the
    // members afterwards.
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

bool CDialog::OnCommand(UINT nID, UINT nCode, HWND)
{
    // Enter and Esc also arrive as IDOK and IDCANCEL with code 0, which equals BN_CLICKED, so they
    // pass this test.
    if (nCode != BN_CLICKED)
        return false;
    switch (nID) {
    case IDOK:
        OnOK();
        return true;
    case IDCANCEL:
        OnCancel();
        return true;
    default:
        return false;
    }
}

void CDialog::OnNcDestroy()
{
    Detach();
}

BOOL CALLBACK CDialog::ForwardSysColorChange(HWND hChild, LPARAM)
{
    ::SendMessageA(hChild, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

bool CDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // The control a message concerns gets the first chance; the dialog's own handling runs only if
    // it declines.
    if (ReflectToChild(msg, wParam, lParam, result))
        return true;
    switch (msg) {
    case WM_COMMAND:
        result = 0;
        return OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        return AfxGetApp() && AfxGetApp()->PaintDialogColors(reinterpret_cast<HDC>(wParam), result);
    case WM_SYSCOLORCHANGE:
        // Only top-level windows hear of a change of the system colours;
        // the controls, which may keep colours or pixels, are told too.
        EnumChildWindows(m_hWnd, ForwardSysColorChange, 0);
        return false;
    default:
        return false;
    }
}

POINT CenterInArea(const RECT& owner, const RECT& workArea, int cx, int cy)
{
    POINT pt;
    pt.x = owner.left + ((owner.right - owner.left) - cx) / 2;
    pt.y = owner.top + ((owner.bottom - owner.top) - cy) / 2;
    // Right and bottom are corrected before left and top, so a window larger than the work area
    // keeps its top left corner visible. With a work area of 0 to 800 and an owner from 700 to
    // 900, a width of 300 gives 650, pulled back to 500; a width of 1000 gives 300, then -200, and
    // finally 0.
    if (pt.x + cx > workArea.right) pt.x = workArea.right - cx;
    if (pt.y + cy > workArea.bottom) pt.y = workArea.bottom - cy;
    if (pt.x < workArea.left) pt.x = workArea.left;
    if (pt.y < workArea.top) pt.y = workArea.top;
    return pt;
}

// The standard placement after WM_INITDIALOG: a dialog whose template fixes
// no placement of its own (no DS_CENTER, DS_CENTERMOUSE or DS_ABSALIGN), and
// that did not move itself while initialising, is centred on its owner, or
// in the work area when the owner is missing, hidden or minimised.
void CDialog::PlaceAfterInit(const RECT& before)
{
    LONG style = GetWindowLongA(m_hWnd, GWL_STYLE);
    if (style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN))
        return;
    RECT r;
    GetWindowRect(m_hWnd, &r);
    if (r.left != before.left || r.top != before.top)
        return;

    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    HWND hOwner = GetWindow(m_hWnd, GW_OWNER);
    RECT area = work;
    if (hOwner && ::IsWindowVisible(hOwner) && !IsIconic(hOwner))
        GetWindowRect(hOwner, &area);
    POINT pt = CenterInArea(area, work, r.right - r.left, r.bottom - r.top);
    SetWindowPos(m_hWnd, nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// Messages whose result a dialog procedure returns directly; every other
// result goes through DWLP_MSGRESULT.
bool ReturnsDirectly(UINT msg)
{
    switch (msg) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
        return true;
    default:
        return false;
    }
}

}  // namespace

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CDialog* self;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CDialog*>(lParam);
        // Must come before OnInitDialog, whose data exchange finds the controls through this
        // handle.
        self->Attach(hWnd);
        RECT before;
        GetWindowRect(hWnd, &before);
        BOOL r = self->OnInitDialog();
        self->PlaceAfterInit(before);
        return r;
    }
    self = static_cast<CDialog*>(FromHandle(hWnd));
    if (!self)
        return FALSE;  // not tied yet, or already released
    if (msg == WM_NCDESTROY) {
        self->OnNcDestroy();
        return FALSE;
    }
    LRESULT result = 0;
    if (!self->OnMessage(msg, wParam, lParam, result))
        return FALSE;
    // A colour message returns its brush as the value itself, whereas a handled WM_COMMAND stores
    // 0 in DWLP_MSGRESULT and returns TRUE to say it was handled.
    if (ReturnsDirectly(msg))
        return result;
    SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, result);
    return TRUE;
}
