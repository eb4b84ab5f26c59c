#include "dialogs/CConfirmDlg.h"
#include "dialogs/MessageText.h"
#include "framework/CPaintDC.h"
#include "res/resource.h"
#include "skin/SkinColors.h"
#include "support/PathHelpers.h"

namespace {
const RECT kMessageRect = {100, 30, 310, 80};
}

CConfirmDlg::CConfirmDlg(CWnd* pParent)
    : CSkinDialog(IDD_CONFIRM, pParent)
{
}

void CConfirmDlg::DoDataExchange(CDataExchange* pDX)
{
    CSkinDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDCANCEL, m_btnNo);
    DDX_Control(pDX, IDOK, m_btnYes);
}

BOOL CConfirmDlg::OnInitDialog()
{
    LoadSkin(GetModuleDir() + "image\\tipdia.bmp");
    struct Faces { CSkinButton* button; UINT hot; UINT rest; };
    const Faces faces[] = {
        {&m_btnNo, IDB_CONFIRM_NO_HOT, IDB_CONFIRM_NO_REST},
        {&m_btnYes, IDB_CONFIRM_YES_HOT, IDB_CONFIRM_YES_REST},
    };
    for (const Faces& f : faces) {
        f.button->LoadFaces(f.hot, kSkinKey, f.rest, kSkinKey);
        f.button->SetFaceColor(SKC_FILL_HOT, kDialogFaceHot, TRUE);
        f.button->SetFaceColor(SKC_FILL_REST, kDialogFace, TRUE);
        f.button->SetSeeThrough(TRUE);
    }
    return TRUE;
}

bool CConfirmDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (msg == WM_PAINT) {
        OnPaint();
        result = 0;
        return true;
    }
    return CSkinDialog::OnMessage(msg, wParam, lParam, result);
}

// Beginning the paint erases the background, which the skin base answers
// by copying the skin; the question goes on top in the default font.
void CConfirmDlg::OnPaint()
{
    CPaintDC dc(m_hWnd);
    DrawMessageText(dc, m_strMessage, kMessageRect);
}
