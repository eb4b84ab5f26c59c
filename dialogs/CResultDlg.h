// The notice after a task run: a message in white over a framed picture,
// with one Yes button.
#pragma once
#include "controls/CSkinButton.h"
#include "framework/CBitmap.h"
#include "framework/CDialog.h"

class CResultDlg : public CDialog {
public:
    explicit CResultDlg(CWnd* pParent);
    ~CResultDlg() override;

    CString m_strMessage;

protected:
    void OnNcDestroy() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnPaint();
    void ReleaseBackground();

    CSkinButton m_btnOK;
    CSkinButton m_btnNo;
    CBitmap* m_pBackground;
};
