// A modal dialog run from a numbered template.
#pragma once
#include "framework/CWnd.h"
#include "framework/CDataExchange.h"

class CDialog : public CWnd {
public:
    CDialog(UINT nIDTemplate, CWnd* pParent);

    // Runs the dialog modally. Without a parent the application's main
    // window, when there is one and it is not this dialog, becomes the owner.
    virtual INT_PTR DoModal();
    void EndDialog(INT_PTR nResult) { ::EndDialog(m_hWnd, nResult); }

    // Exchanges member data with the controls; bSave reads controls back.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // WM_INITDIALOG. The default binds the controls and fills them.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // WM_COMMAND left by the control it came from. The default runs OnOK for
    // IDOK and OnCancel for IDCANCEL.
    virtual bool OnCommand(UINT nID, UINT nCode, HWND hCtl);
    // WM_NCDESTROY, the window's last message: the default lets go of the
    // handle. A dialog that holds something for the life of its window
    // releases it here and then calls the default.
    virtual void OnNcDestroy();

    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    const UINT m_nIDTemplate;
    CWnd* const m_pParent;

private:
    static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);
    static BOOL CALLBACK ForwardSysColorChange(HWND hChild, LPARAM);
    void PlaceAfterInit(const RECT& before);
};

// Where a window of size cx x cy goes when it is centred on the owner rect,
// then pulled inside the work area.
POINT CenterInArea(const RECT& owner, const RECT& workArea, int cx, int cy);
