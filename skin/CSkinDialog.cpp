#include "skin/CSkinDialog.h"
#include "skin/SkinColors.h"
#include "skin/SkinFile.h"
#include "skin/SkinOutline.h"
#include "skin/SkinRegion.h"
#include "framework/CFileFind.h"
#include "framework/CPaintDC.h"

namespace {

// The file's start and length against what its headers declare. A file
// that cannot be read is left to the loader.
bool SkinFileIsDefective(const char* path)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BYTE head[kSkinFileHeadSize] = {};
    DWORD got = 0;
    LARGE_INTEGER size = {};
    bool read = ReadFile(h, head, sizeof(head), &got, nullptr) && GetFileSizeEx(h, &size);
    CloseHandle(h);
    return read && SkinFileDefective(head, got, static_cast<ULONGLONG>(size.QuadPart));
}

POINT PointFromLParam(LPARAM lParam)
{
    // Signed 16-bit coordinates: left of or above a window that holds the
    // capture they are negative.
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace

CSkinDialog::CSkinDialog(UINT nIDTemplate, CWnd* pParent)
    : CDialog(nIDTemplate, pParent),
      m_nSkinWidth(0), m_nSkinHeight(0), m_bDragging(0), m_ptGrab{0, 0},
      m_bSkinned(FALSE)
{
}

CSkinDialog::~CSkinDialog() = default;

// Every failure leaves a working dialog: no skin file, a display of 16
// colours or fewer, a file that does not load as a bitmap, or memory running
// out over the outline keep it plain at its template size; a region the
// system refuses keeps it rectangular but sized and painted from the skin.
BOOL CSkinDialog::LoadSkin(const CString& strPath)
{
    if (FileExists(strPath)) {
        m_bSkinned = TRUE;
        m_strSkinPath = strPath;
    } else {
        m_bSkinned = FALSE;
        m_strSkinPath.Empty();
    }

    CDialog::OnInitDialog();
    if (!m_bSkinned)
        return TRUE;

    HDC hdcDisplay = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    int planes = GetDeviceCaps(hdcDisplay, PLANES);
    int bits = GetDeviceCaps(hdcDisplay, BITSPIXEL);
    DeleteDC(hdcDisplay);
    if (!SkinDepthAllowed(planes, bits)) {
        m_bSkinned = FALSE;
        return TRUE;
    }

    // LR_LOADFROMFILE alone: a device-dependent bitmap in the display's
    // format. Asking for a DIB section as well crashes Wine on a truncated
    // file; without it Wine loads a truncated file anyway, so such a file
    // is refused before it gets there.
    if (SkinFileIsDefective(m_strSkinPath)) {
        m_bSkinned = FALSE;
        return TRUE;
    }
    HBITMAP hSkin = static_cast<HBITMAP>(LoadImageA(nullptr, m_strSkinPath, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!hSkin) {
        m_bSkinned = FALSE;
        return TRUE;
    }

    BITMAP bm = {};
    GetObjectA(hSkin, sizeof(bm), &bm);
    m_nSkinWidth = bm.bmWidth;
    m_nSkinHeight = bm.bmHeight;
    bool outOfMemory = false;
    HRGN hRgn = RegionFromSkin(hSkin, kSkinKey, outOfMemory);
    if (outOfMemory) {
        DeleteObject(hSkin);
        m_bSkinned = FALSE;
        return TRUE;
    }

    m_bmpSkin.Attach(hSkin);
    HDC hdcWnd = GetDC(m_hWnd);
    m_dcSkin.Create(hdcWnd, m_bmpSkin);
    ReleaseDC(m_hWnd, hdcWnd);

    // The window is not shown yet; it is activated when it is. Activating
    // it here as well costs Wine a round trip to the X server of some 15 ms.
    SetWindowPos(m_hWnd, nullptr, 0, 0, m_nSkinWidth, m_nSkinHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowRgn(m_hWnd, hRgn, FALSE);
    return TRUE;
}

bool CSkinDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_PAINT:
        OnPaint();
        result = 0;
        return true;
    case WM_ERASEBKGND:
        if (!OnEraseBkgnd(reinterpret_cast<HDC>(wParam), result))
            break;
        return true;
    case WM_LBUTTONDOWN:
        OnLButtonDown(PointFromLParam(lParam));
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(PointFromLParam(lParam));
        break;
    case WM_LBUTTONUP:
        OnLButtonUp();
        break;
    default:
        break;
    }
    return CDialog::OnMessage(msg, wParam, lParam, result);
}

// Every paint goes through here: the skin, then the dialog's own drawing
// over it. The skin is painted whether or not beginning the paint erased
// the background first.
void CSkinDialog::OnPaint()
{
    CPaintDC dc(m_hWnd);
    if (m_bSkinned && m_dcSkin)
        BitBlt(dc, 0, 0, m_nSkinWidth, m_nSkinHeight, m_dcSkin, 0, 0, SRCCOPY);
    PaintOverSkin(dc);
}

void CSkinDialog::PaintOverSkin(HDC)
{
}

bool CSkinDialog::OnEraseBkgnd(HDC hdc, LRESULT& result)
{
    if (!m_bSkinned)
        return false;
    result = BitBlt(hdc, 0, 0, m_nSkinWidth, m_nSkinHeight, m_dcSkin, 0, 0, SRCCOPY);
    return true;
}

// Drag to move: the grab point, in client coordinates, stays under the
// pointer. The mouse handlers leave the messages to the default processing
// too.
void CSkinDialog::OnLButtonDown(POINT pt)
{
    if (m_bDragging)
        return;
    m_ptGrab = pt;
    m_bDragging = 1;
    SetCapture(m_hWnd);
}

void CSkinDialog::OnMouseMove(POINT pt)
{
    if (!m_bDragging)
        return;
    RECT r;
    GetWindowRect(m_hWnd, &r);
    SetWindowPos(m_hWnd, nullptr, r.left + pt.x - m_ptGrab.x, r.top + pt.y - m_ptGrab.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
}

void CSkinDialog::OnLButtonUp()
{
    if (!m_bDragging)
        return;
    m_bDragging = 0;
    ReleaseCapture();
}
