// The license agreement shown before an installation: a read-only text box
// with license.txt and two buttons. Both end the run with IDOK; m_bAgreed
// tells them apart.
#pragma once
#include "controls/CSkinButton.h"
#include "framework/CDialog.h"
#include "framework/CRichEditCtrl.h"

class CLicenseDlg : public CDialog {
public:
    explicit CLicenseDlg(CWnd* pParent);

    // Loads the rich edit library, which the license's text box needs,
    // just before the dialog's first window, then runs it modally.
    INT_PTR DoModal() override;

    CString m_strLicense;
    BOOL m_bAgreed;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    bool OnCommand(UINT nID, UINT nCode, HWND hCtl) override;

private:
    // Reads the first of the license files that opens.
    void ReadLicense();
    void ShowLanguageBanner();

    CRichEditCtrl m_ctlLicense;
    CSkinButton m_btnCancel;
    CSkinButton m_btnAgree;
    CString m_strText;
    HBITMAP m_hBanner = nullptr;  // the language's banner while the dialog is up
};
