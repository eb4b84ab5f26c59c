#include "controls/CSkinButton.h"
#include "controls/SkinButtonLayout.h"
#include "framework/CMemoryDC.h"
#include "framework/CWinApp.h"

#include <cstring>

namespace {

// The draw's one solid fill, with a brush made for it.
void FillSolid(HDC hdc, const RECT& rc, COLORREF clr)
{
    HBRUSH hBrush = CreateSolidBrush(clr);
    FillRect(hdc, &rc, hBrush);
    DeleteObject(hBrush);
}

}  // namespace

CSkinButton::CSkinButton()
    : m_bSeeThrough(FALSE), m_bHot(FALSE), m_bDown(FALSE), m_bGrayed(FALSE), m_bEdge(TRUE),
      m_hPointer(nullptr)
{
    ReleaseFaces(FALSE);
    ResetFaceColors(FALSE);
}

CSkinButton::~CSkinButton()
{
    ReleaseFaces(TRUE);
    if (m_hPointer)
        DestroyCursor(m_hPointer);
    DropUnder();
}

// The dialog template made a standard push button; from here on the
// system asks the owner to draw it, and the framework hands that to
// DrawItem.
void CSkinButton::PreSubclassWindow()
{
    LONG style = GetWindowLongA(m_hWnd, GWL_STYLE);
    SendMessage(BM_SETSTYLE, static_cast<WPARAM>((style & 0xFF) | BS_OWNERDRAW), TRUE);
}

int CSkinButton::LoadFaces(UINT nHotID, COLORREF clrHotKey, UINT nRestID, COLORREF clrRestKey)
{
    HINSTANCE hRes = AfxGetResourceHandle();
    HANDLE hHot = LoadImageA(hRes, MAKEINTRESOURCEA(LOWORD(nHotID)), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
    HANDLE hRest = LoadImageA(hRes, MAKEINTRESOURCEA(LOWORD(nRestID)), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
    // Without a hot face the rest face is never stored, and nothing else
    // would ever delete it.
    if (!hHot && hRest) {
        DeleteObject(hRest);
        hRest = nullptr;
    }
    return SetFaces(static_cast<HBITMAP>(hHot), clrHotKey, static_cast<HBITMAP>(hRest), clrRestKey);
}

// A failure releases both faces, so a button never holds a rest face
// without a hot one, nor a face without its mask.
int CSkinButton::SetFaces(HBITMAP hHot, COLORREF clrHotKey, HBITMAP hRest, COLORREF clrRestKey)
{
    ReleaseFaces(TRUE);
    if (hHot) {
        int r = StoreFace(m_faceHot, hHot, clrHotKey);
        if (r == SKB_OK && hRest)
            r = StoreFace(m_faceRest, hRest, clrRestKey);
        if (r != SKB_OK) {
            ReleaseFaces(TRUE);
            return r;
        }
    }
    // Before binding there is no window; a null one would mean the desktop.
    if (m_hWnd)
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return SKB_OK;
}

// The bitmap belongs to the face as soon as it is stored, so that a
// release after a failure deletes it.
int CSkinButton::StoreFace(SkinFace& face, HBITMAP hImage, COLORREF clrKey)
{
    face.hImage = hImage;
    face.clrKey = clrKey;
    BITMAP bm;
    if (!GetObjectA(hImage, sizeof(bm), &bm))
        return SKB_BADBITMAP;
    face.cx = static_cast<UINT>(bm.bmWidth);
    face.cy = static_cast<UINT>(bm.bmHeight);
    face.hKeyMask = BuildKeyMask(hImage, face.cx, face.cy, clrKey);
    return face.hKeyMask ? SKB_OK : SKB_NOMASK;
}

// Two copies, once per load: colour to monochrome with the key as the
// background colour sets the mask bits of key pixels; monochrome to colour
// with SRCAND (set bits black, clear bits white) then blackens those pixels
// in the face and leaves the rest as they were.
HBITMAP CSkinButton::BuildKeyMask(HBITMAP hImage, UINT cx, UINT cy, COLORREF clrKey)
{
    HBITMAP hMask = CreateBitmap(static_cast<int>(cx), static_cast<int>(cy), 1, 1, nullptr);
    if (!hMask)
        return nullptr;
    CMemoryDC dcFace(nullptr, hImage);
    CMemoryDC dcMask(nullptr, hMask);

    SetBkColor(dcFace, clrKey);
    BitBlt(dcMask, 0, 0, static_cast<int>(cx), static_cast<int>(cy), dcFace, 0, 0, SRCCOPY);
    SetTextColor(dcFace, RGB(255, 255, 255));
    SetBkColor(dcFace, RGB(0, 0, 0));
    BitBlt(dcFace, 0, 0, static_cast<int>(cx), static_cast<int>(cy), dcMask, 0, 0, SRCAND);
    return hMask;
}

void CSkinButton::ReleaseFaces(BOOL bDelete)
{
    SkinFace* const faces[] = {&m_faceHot, &m_faceRest};
    for (SkinFace* face : faces) {
        if (bDelete) {
            if (face->hImage)
                DeleteObject(face->hImage);
            if (face->hKeyMask)
                DeleteObject(face->hKeyMask);
        }
        std::memset(face, 0, sizeof(*face));
    }
}

// The setters repaint only for a bRepaint of exactly 1, not for any other
// nonzero value: callers pass TRUE or FALSE, and a stray flag value never
// causes a repaint.
void CSkinButton::SetSeeThrough(BOOL bRepaint)
{
    m_bSeeThrough = TRUE;
    DropUnder();
    if (bRepaint == 1)
        Repaint();
}

void CSkinButton::DropUnder()
{
    m_dcUnder.Release();
    m_bmpUnder.DeleteObject();
}

void CSkinButton::ShowEdge(BOOL bShow)
{
    m_bEdge = bShow;
}

BOOL CSkinButton::SetPointer(UINT nCursorID)
{
    if (m_hPointer) {
        DestroyCursor(m_hPointer);
        m_hPointer = nullptr;
    }
    if (nCursorID == 0)
        return TRUE;
    m_hPointer = static_cast<HCURSOR>(LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(LOWORD(nCursorID)),
                                                 IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR));
    return m_hPointer ? TRUE : FALSE;
}

int CSkinButton::SetFaceColor(BYTE nRole, COLORREF clr, BOOL bRepaint)
{
    if (nRole >= 4)
        return SKB_BADROLE;
    m_clrFace[nRole] = clr;
    if (bRepaint == 1)
        Repaint();
    return SKB_OK;
}

int CSkinButton::ResetFaceColors(BOOL bRepaint)
{
    m_clrFace[SKC_FILL_HOT] = GetSysColor(COLOR_BTNFACE);
    m_clrFace[SKC_TEXT_HOT] = GetSysColor(COLOR_BTNTEXT);
    m_clrFace[SKC_FILL_REST] = GetSysColor(COLOR_BTNFACE);
    m_clrFace[SKC_TEXT_REST] = GetSysColor(COLOR_BTNTEXT);
    if (bRepaint == 1)
        Repaint();
    return SKB_OK;
}

ButtonState CSkinButton::State() const
{
    return ButtonState{m_bHot != FALSE, m_bDown != FALSE, m_bGrayed != FALSE, m_faceRest.hImage != nullptr,
                       m_bEdge != FALSE};
}

// The whole button, from the background up, at every draw. Focus and the
// default-button frame are never shown.
void CSkinButton::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    HDC hdc = lpDIS->hDC;
    m_bDown = (lpDIS->itemState & ODS_SELECTED) != 0;
    m_bGrayed = (lpDIS->itemState & ODS_DISABLED) != 0;
    RECT r = lpDIS->rcItem;
    SetBkMode(hdc, TRANSPARENT);

    if (m_bSeeThrough)
        PasteUnder(hdc);
    else
        PaintFill(hdc, r);

    if (Look().edge)
        PaintEdge(hdc, r);

    CString strText = GetWindowText();
    RECT rCaption = lpDIS->rcItem;
    if (m_faceHot.hImage) {
        // The mask blit turns a set mask bit into the context's background
        // colour: white, ANDed in, leaves the pixels under the key-coloured
        // part of the face as they are. Any other background would tint them.
        SetBkColor(hdc, RGB(255, 255, 255));
        PaintFace(hdc, !strText.IsEmpty(), lpDIS->rcItem, rCaption, m_bDown);
    }
    if (!strText.IsEmpty())
        PaintCaption(hdc, strText, rCaption);
}

int CSkinButton::PaintFill(HDC hdc, const RECT& rect)
{
    FillSolid(hdc, rect, m_clrFace[Look().fillRole]);
    return 0;
}

// Sunken while pressed, raised otherwise; the system colours are read at
// every draw.
int CSkinButton::PaintEdge(HDC hdc, const RECT& rect)
{
    COLORREF clrHighlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF clrShadow = GetSysColor(COLOR_BTNSHADOW);
    const bool sunken = Look().sunken;
    COLORREF clrA = sunken ? clrShadow : clrHighlight;
    COLORREF clrB = sunken ? clrHighlight : clrShadow;
    EdgeStrokes e = EdgeFor(rect);
    for (const RECT& rc : e.a)
        FillSolid(hdc, rc, clrA);
    for (const RECT& rc : e.b)
        FillSolid(hdc, rc, clrB);
    return 0;
}

// The parent's pixels at the button's place are captured from the screen
// at the first draw that needs them and pasted back at every draw after
// it, until the cache is dropped.
void CSkinButton::PasteUnder(HDC hdc)
{
    HWND hParent = GetParent(m_hWnd);
    HDC hdcParent = GetDC(hParent);
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    RECT rw;
    GetWindowRect(m_hWnd, &rw);
    MapWindowPoints(nullptr, hParent, reinterpret_cast<POINT*>(&rw), 2);

    if (!m_dcUnder) {
        m_bmpUnder.CreateCompatibleBitmap(hdcParent, w, h);
        m_dcUnder.Create(hdcParent, m_bmpUnder);
        BitBlt(m_dcUnder, 0, 0, w, h, hdcParent, rw.left, rw.top, SRCCOPY);
    }
    BitBlt(hdc, 0, 0, w, h, m_dcUnder, 0, 0, SRCCOPY);
    ReleaseDC(hParent, hdcParent);
}

// Mask with SRCAND (key pixels keep the background, the rest is cleared),
// then the face with SRCPAINT: the blackened key pixels add nothing.
void CSkinButton::PaintFace(HDC hdc, BOOL bHasCaption, const RECT& rItem, RECT& rCaption, BOOL bPressed)
{
    ButtonState state = State();
    state.down = bPressed != FALSE;
    const SkinFace& face = LookOf(state).hotFace ? m_faceHot : m_faceRest;
    RECT f;
    PlaceFace(bHasCaption, rItem, rCaption, bPressed, static_cast<int>(face.cx), static_cast<int>(face.cy), f);

    CMemoryDC dcImage(hdc, face.hImage);
    CMemoryDC dcMask(nullptr, face.hKeyMask);
    const int cx = static_cast<int>(face.cx);
    const int cy = static_cast<int>(face.cy);
    BitBlt(hdc, f.left, f.top, cx, cy, dcMask, 0, 0, SRCAND);
    BitBlt(hdc, f.left, f.top, cx, cy, dcImage, 0, 0, SRCPAINT);
}

// Measured word-wrapped, centred in the caption rectangle; a disabled
// button embosses it: highlight one pixel right and down, shadow on top.
void CSkinButton::PaintCaption(HDC hdc, const CString& strText, RECT c)
{
    if (m_bDown)
        OffsetRect(&c, 1, 1);
    const RECT a = c;
    DrawTextA(hdc, strText, -1, &c, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    POINT d = CaptionOffset(a, c);
    OffsetRect(&c, d.x, d.y);
    SetBkMode(hdc, TRANSPARENT);
    const ButtonLook look = Look();
    if (look.embossed) {
        OffsetRect(&c, 1, 1);
        SetTextColor(hdc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextA(hdc, strText, -1, &c, DT_WORDBREAK | DT_CENTER);
        OffsetRect(&c, -1, -1);
        SetTextColor(hdc, GetSysColor(COLOR_BTNSHADOW));
        DrawTextA(hdc, strText, -1, &c, DT_WORDBREAK | DT_CENTER);
    } else {
        SetTextColor(hdc, m_clrFace[look.textRole]);
        DrawTextA(hdc, strText, -1, &c, DT_WORDBREAK | DT_CENTER);
    }
}

// The second click of a double click goes to the standard procedure as one
// more press, so the dialog gets a second BN_CLICKED and no
// BN_DOUBLECLICKED.
LRESULT CSkinButton::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_LBUTTONDBLCLK)
        msg = WM_LBUTTONDOWN;
    return CButton::DefWindowProc(msg, wParam, lParam);
}

bool CSkinButton::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_MOUSEMOVE:
        result = DefWindowProc(msg, wParam, lParam);
        TrackHot(wParam, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return true;
    case WM_CAPTURECHANGED:
        // The standard press takes and releases the capture itself: the
        // button stays hot, without the capture, until the pointer moves
        // over it again or an ending event arrives.
        if (m_bHot) {
            ReleaseCapture();
            Repaint();
        }
        return false;
    case WM_KILLFOCUS:
    case WM_CANCELMODE:
        result = DefWindowProc(msg, wParam, lParam);
        LeaveHot();
        return true;
    case WM_ACTIVATE:
        result = DefWindowProc(msg, wParam, lParam);
        if (LOWORD(wParam) == WA_INACTIVE)
            LeaveHot();
        return true;
    case WM_ENABLE:
        result = DefWindowProc(msg, wParam, lParam);
        if (!wParam)
            LeaveHot();
        return true;
    case WM_SETCURSOR:
        if (!m_hPointer)
            return false;
        SetCursor(m_hPointer);
        result = TRUE;
        return true;
    case WM_SYSCOLORCHANGE:
        result = DefWindowProc(msg, wParam, lParam);
        DropUnder();
        return true;
    default:
        return false;
    }
}

// The control-colour query gets the hollow brush and leaves the context's
// colours alone; BN_CLICKED passes on to the dialog.
bool CSkinButton::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == WM_CTLCOLORBTN) {
        result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return true;
    }
    return CButton::OnChildNotify(msg, wParam, lParam, result);
}

// Hot while the pointer is over the button, holding the capture to see it
// leave. A move with the left button down never starts the hot state, and
// a thread without an active window (a program in the background) has no
// hot buttons.
void CSkinButton::TrackHot(WPARAM keys, POINT pt)
{
    if ((keys & MK_LBUTTON) && !m_bHot)
        return;
    HWND hActive = GetActiveWindow();
    HWND hOwner = GetWindow(m_hWnd, GW_OWNER);
    if (!hOwner)
        hOwner = GetParent(m_hWnd);
    if (GetCapture() != m_hWnd && hActive && hOwner) {
        m_bHot = TRUE;
        SetCapture(m_hWnd);
        Repaint();
        return;
    }
    ClientToScreen(m_hWnd, &pt);
    HWND hUnder = WindowFromPoint(pt);
    if (!hUnder || hUnder == m_hWnd)
        return;
    if (m_bHot) {
        m_bHot = FALSE;
        Repaint();
    }
    if (!(keys & MK_LBUTTON))
        ReleaseCapture();
}

void CSkinButton::LeaveHot()
{
    if (!m_bHot)
        return;
    m_bHot = FALSE;
    Repaint();
}
