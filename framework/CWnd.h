// One C++ object per window handle. The object is tied to its HWND in one
// place (CWnd::FromHandle / Attach); windows created by a dialog template
// are bound by subclassing (SubclassDlgItem), dialogs at WM_INITDIALOG.
#pragma once
#include <windows.h>
#include "framework/CString.h"

class CWnd {
public:
    CWnd() = default;
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The window handle stays the first data member: the task engine reads
    // it from the object pointer it is handed (see engine/Worklane.h).
    HWND m_hWnd = nullptr;

    // The object bound to hWnd, or null.
    static CWnd* FromHandle(HWND hWnd);

    // Binds the existing child control nID of pParent to this object.
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    BOOL SubclassWindow(HWND hWnd);
    void UnsubclassWindow();

    // Message handling. Return true when handled; result is then the
    // message's result. Unhandled messages get the default processing.
    virtual bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Default processing of a subclassed control: the control's own class
    // procedure.
    virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // A notification the parent reflected to this control first (WM_DRAWITEM,
    // WM_COMMAND, WM_CTLCOLOR*). Return true to keep it from the parent.
    virtual bool OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Runs when the object is bound to an existing window.
    virtual void PreSubclassWindow() {}

    // Thin wrappers.
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL MoveWindow(int x, int y, int cx, int cy, BOOL bRepaint = TRUE)
        { return ::MoveWindow(m_hWnd, x, y, cx, cy, bRepaint); }
    void SetWindowText(const char* psz) { ::SetWindowTextA(m_hWnd, psz); }
    CString GetWindowText() const;
    LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) { return ::SendMessageA(m_hWnd, msg, w, l); }
    HWND GetDlgItem(int nID) const { return ::GetDlgItem(m_hWnd, nID); }

protected:
    // Reflects a parent notification to the child object it concerns.
    static bool ReflectToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

    void Attach(HWND hWnd);
    void Detach();

private:
    static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM);
    // The procedure SubclassProc replaced, while subclassed.
    WNDPROC m_pfnSuper = nullptr;
    bool m_bSubclassed = false;
};
