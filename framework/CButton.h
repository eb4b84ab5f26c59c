// A push button control. Owner-drawn buttons get their WM_DRAWITEM through
// DrawItem, reflected from the parent.
#pragma once
#include "framework/CWnd.h"

class CButton : public CWnd {
public:
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}

protected:
    bool OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};
