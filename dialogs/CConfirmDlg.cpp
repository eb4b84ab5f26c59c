#include "dialogs/CConfirmDlg.h"
#include "dialogs/MessageText.h"
#include "res/resource.h"
#include "skin/SkinColors.h"
#include "support/FrontTexts.h"
#include "support/PathHelpers.h"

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
        f.button->LoadFaces(PictureId(f.hot), kSkinKey, PictureId(f.rest), kSkinKey);
        f.button->SetFaceColor(SKC_FILL_HOT, kDialogFaceHot, TRUE);
        f.button->SetFaceColor(SKC_FILL_REST, kDialogFace, TRUE);
        f.button->SetSeeThrough(TRUE);
    }
    return TRUE;
}

// The question goes over the skin in the default font.
void CConfirmDlg::PaintOverSkin(HDC hdc)
{
    DrawMessageText(hdc, m_strMessage, kConfirmMessageRect);
}
