// The data-exchange step of a dialog: binds controls to member objects and
// moves member values into controls (m_bSaveAndValidate false) or back out
// of them (true).
#pragma once
#include "framework/CString.h"

class CWnd;
class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* pDlg, bool bSaveAndValidate)
        : m_pDlg(pDlg), m_bSaveAndValidate(bSaveAndValidate) {}
    CDialog* const m_pDlg;
    const bool m_bSaveAndValidate;
};

// Binds control nID to ctl, once.
void DDX_Control(CDataExchange* pDX, int nID, CWnd& ctl);
// Exchanges the window text of control nID with value.
void DDX_Text(CDataExchange* pDX, int nID, CString& value);
