#include "dialogs/CSkinDialog.h"
#include "dialogs/SkinFile.h"
#include "dialogs/SkinRegion.h"
#include "framework/CFileFind.h"
#include "framework/CPaintDC.h"

#include "framework/CPlainArray.h"

namespace {

constexpr COLORREF kKeyRed = RGB(255, 0, 0);

// Header room for GetDIBits: the 40-byte header and either three colour
// masks or, at 8 bits, 256 colour-table entries.
constexpr size_t kHeaderWithPalette = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);

// The display's information context for the life of the object.
struct InfoContext {
    InfoContext() : hdc(CreateICA("DISPLAY", nullptr, nullptr, nullptr)) {}
    ~InfoContext() { DeleteDC(hdc); }
    InfoContext(const InfoContext&) = delete;
    InfoContext& operator=(const InfoContext&) = delete;
    HDC hdc;
};

// The image size the header reports, but never less than the rows GetDIBits
// writes for that header, plus four spare bytes past the last pixel; 0 for
// a size no buffer can have.
size_t PixelBufferSize(const BITMAPINFOHEADER& hdr)
{
    const long long stride = ((static_cast<long long>(hdr.biWidth) * hdr.biBitCount + 31) / 32) * 4;
    const long long rows = hdr.biHeight < 0 ? -static_cast<long long>(hdr.biHeight) : hdr.biHeight;
    long long size = stride * rows;
    if (size < static_cast<long long>(hdr.biSizeImage))
        size = hdr.biSizeImage;
    size += 4;
    if (size <= 0 || size > 0x7FFFFFFF)
        return 0;
    return static_cast<size_t>(size);
}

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
      m_hdcSkin(nullptr), m_nSkinWidth(0), m_nSkinHeight(0), m_bDragging(0), m_ptGrab{0, 0},
      m_bSkinned(FALSE)
{
}

// The skin bitmap has no handle of its own here: it is whatever the memory
// context holds, and goes with it.
CSkinDialog::~CSkinDialog()
{
    if (m_hdcSkin) {
        HGDIOBJ hSkin = GetCurrentObject(m_hdcSkin, OBJ_BITMAP);
        DeleteDC(m_hdcSkin);
        DeleteObject(hSkin);
        m_hdcSkin = nullptr;
    }
}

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

    bool outOfMemory = false;
    HRGN hRgn = RegionFromSkin(hSkin, kKeyRed, outOfMemory);
    if (outOfMemory) {
        DeleteObject(hSkin);
        m_bSkinned = FALSE;
        return TRUE;
    }

    HDC hdcWnd = GetDC(m_hWnd);
    m_hdcSkin = CreateCompatibleDC(hdcWnd);
    ReleaseDC(m_hWnd, hdcWnd);
    SelectObject(m_hdcSkin, hSkin);

    // The window is not shown yet; it is activated when it is. Activating
    // it here as well costs Wine a round trip to the X server of some 15 ms.
    SetWindowPos(m_hWnd, nullptr, 0, 0, m_nSkinWidth, m_nSkinHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowRgn(m_hWnd, hRgn, FALSE);
    return TRUE;
}

// Reads the bitmap back in the display's own format and scans it row by
// row. The pixel buffer has four spare bytes past the image, and is never
// smaller than the rows GetDIBits writes for the header it reported.
//
// Under Wine a window region of more than about 32,000 rectangles makes the
// X server reject it and the process dies in SetWindowRgn; one of 150,000
// takes ExtCreateRegion more than a minute. An outline needing more than
// kMaxRegionRects rectangles is therefore treated as one the system refused:
// the window keeps its rectangle, sized and painted from the skin.
HRGN CSkinDialog::RegionFromSkin(HBITMAP hSkin, COLORREF clrKey, bool& bOutOfMemory)
{
    bOutOfMemory = false;
    BITMAP bm = {};
    GetObjectA(hSkin, sizeof(bm), &bm);
    m_nSkinWidth = bm.bmWidth;
    m_nSkinHeight = bm.bmHeight;

    union {
        BITMAPINFO info;
        BYTE bytes[kHeaderWithPalette];
    } header = {};
    header.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    CPlainArray<BYTE> pixels;
    {
        InfoContext ic;
        GetDIBits(ic.hdc, hSkin, 0, static_cast<UINT>(bm.bmHeight), nullptr, &header.info, DIB_RGB_COLORS);
        const size_t size = PixelBufferSize(header.info.bmiHeader);
        if (size == 0 || !pixels.SetSize(size)) {
            bOutOfMemory = true;
            return nullptr;
        }
        GetDIBits(ic.hdc, hSkin, 0, static_cast<UINT>(header.info.bmiHeader.biHeight), pixels.GetData(),
                  &header.info, DIB_RGB_COLORS);
    }

    const BITMAPINFOHEADER& hdr = header.info.bmiHeader;
    SkinPixels px;
    px.width = hdr.biWidth;
    px.height = hdr.biHeight;
    px.bitCount = hdr.biBitCount;
    px.stride = (bm.bmWidthBytes + 3) & ~3;
    px.bits = pixels.GetData();
    px.size = pixels.GetSize();
    if (hdr.biBitCount == 8)
        px.palette = reinterpret_cast<const DWORD*>(header.bytes + sizeof(BITMAPINFOHEADER));

    RegionBlock block(hdr.biHeight > 0 ? static_cast<DWORD>(hdr.biHeight) : 0);
    const bool scanned = ScanSkinRows(px, SkinKeyForBits(clrKey, hdr.biBitCount), block, kMaxRegionRects);
    if (block.OutOfMemory()) {
        bOutOfMemory = true;
        return nullptr;
    }
    if (!scanned || block.Count() > kMaxRegionRects)
        return nullptr;
    return ExtCreateRegion(nullptr, block.Size(), block.Data());
}

bool CSkinDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (msg) {
    case WM_PAINT:
        if (!OnPaint())
            break;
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

bool CSkinDialog::OnPaint()
{
    if (!m_bSkinned)
        return false;
    CPaintDC dc(m_hWnd);
    if (m_hdcSkin)
        BitBlt(dc, 0, 0, m_nSkinWidth, m_nSkinHeight, m_hdcSkin, 0, 0, SRCCOPY);
    return true;
}

bool CSkinDialog::OnEraseBkgnd(HDC hdc, LRESULT& result)
{
    if (!m_bSkinned)
        return false;
    result = BitBlt(hdc, 0, 0, m_nSkinWidth, m_nSkinHeight, m_hdcSkin, 0, 0, SRCCOPY);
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
