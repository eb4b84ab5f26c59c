#include "dialogs/CResultDlg.h"
#include "dialogs/MessageText.h"
#include "framework/CMemoryDC.h"
#include "framework/CPaintDC.h"
#include "res/resource.h"
#include "support/FrontTexts.h"

CResultDlg::CResultDlg(CWnd* pParent)
    : CDialog(IDD_RESULT, pParent), m_strMessage(""), m_pBackground(nullptr)
{
}

CResultDlg::~CResultDlg()
{
    ReleaseBackground();
}

void CResultDlg::ReleaseBackground()
{
    delete m_pBackground;  // the bitmap goes with its object
    m_pBackground = nullptr;
}

// The background lives only while the window does: every run loads it anew.
void CResultDlg::OnNcDestroy()
{
    ReleaseBackground();
    CDialog::OnNcDestroy();
}

void CResultDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnNo);
}

BOOL CResultDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_pBackground)
        m_pBackground = new CBitmap;
    m_pBackground->LoadBitmap(IDB_RESULT_BACKGROUND);

    // The faces are keyed on the system's button face colour, which none of
    // their pixels uses, so every pixel is drawn.
    COLORREF key = GetSysColor(COLOR_BTNFACE);
    m_btnOK.LoadFaces(PictureId(IDB_RESULT_YES_HOT), key, PictureId(IDB_RESULT_YES_REST), key);
    m_btnOK.SetSeeThrough(TRUE);
    m_btnOK.ShowEdge(FALSE);
    // The template's No button is hidden and stays so: the notice has one
    // answer. It is dressed all the same, so that a template that shows it
    // gets a finished button rather than a plain one.
    m_btnNo.LoadFaces(PictureId(IDB_RESULT_NO_HOT), key, PictureId(IDB_RESULT_NO_REST), key);
    m_btnNo.SetSeeThrough(TRUE);
    m_btnNo.ShowEdge(FALSE);
    return TRUE;
}

bool CResultDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == WM_PAINT) {
        OnPaint();
        result = 0;
        return true;
    }
    return CDialog::OnMessage(msg, wParam, lParam, result);
}

void CResultDlg::OnPaint()
{
    CPaintDC dc(m_hWnd);
    if (m_pBackground && m_pBackground->GetSafeHandle()) {
        CMemoryDC mem(dc, m_pBackground->GetSafeHandle());
        RECT rc;
        GetClientRect(m_hWnd, &rc);
        BitBlt(dc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, mem, 0, 0, SRCCOPY);
    }
    DrawMessageText(dc, m_strMessage, kResultMessageRect);
}
