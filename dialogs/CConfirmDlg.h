// The yes-or-no question before a repair or an uninstallation, drawn in
// white over the skin image\tipdia.bmp. IDOK means yes.
#pragma once
#include "controls/CSkinButton.h"
#include "skin/CSkinDialog.h"

class CConfirmDlg : public CSkinDialog {
public:
    explicit CConfirmDlg(CWnd* pParent);

    CString m_strMessage;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void PaintOverSkin(HDC hdc) override;

private:
    CSkinButton m_btnNo;
    CSkinButton m_btnYes;
};
