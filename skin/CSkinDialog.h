// A captionless dialog shaped and painted by a skin bitmap: the window takes
// the bitmap's size, shows it as its face and loses every pure red pixel of
// it from its outline. Without a usable skin it stays a plain dialog of its
// template's size. Either way it can be dragged by its own surface.
#pragma once
#include "framework/CBitmap.h"
#include "framework/CDialog.h"
#include "framework/CMemoryDC.h"
#include "framework/CString.h"

class CSkinDialog : public CDialog {
public:
    CSkinDialog(UINT nIDTemplate, CWnd* pParent);
    ~CSkinDialog() override;

    // Called once from a derived dialog's OnInitDialog, in place of the
    // base initialisation, which it runs itself: on return the controls are
    // bound and filled, and a skin that took effect has sized and shaped
    // the window. Always TRUE.
    virtual BOOL LoadSkin(const CString& strPath);

protected:
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // What a dialog draws over its face at every paint, after the base has
    // painted the skin (or, without one, the plain dialog's background).
    // The default draws nothing.
    virtual void PaintOverSkin(HDC hdc);

    // The skin bitmap and the memory context that shows it; the bitmap is
    // declared first so that it outlives its context.
    CBitmap m_bmpSkin;
    CMemoryDC m_dcSkin;
    int m_nSkinWidth;
    int m_nSkinHeight;
    UINT m_bDragging : 1;
    POINT m_ptGrab;
    CString m_strSkinPath;
    BOOL m_bSkinned;

private:
    void OnPaint();
    bool OnEraseBkgnd(HDC hdc, LRESULT& result);
    void OnLButtonDown(POINT pt);
    void OnMouseMove(POINT pt);
    void OnLButtonUp();
};
