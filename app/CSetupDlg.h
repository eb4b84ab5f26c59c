// The main setup window: a skinned, borderless dialog with four picture
// buttons. It decides what to offer from the registry, runs the task
// scripts through the task engine and closes through the exit sequence.
#pragma once
#include <cstdio>
#include "dialogs/CSkinDialog.h"
#include "dialogs/CLicenseDlg.h"
#include "controls/CSkinButton.h"
#include "framework/CStatic.h"

class CSetupDlg : public CSkinDialog {
public:
    explicit CSetupDlg(CWnd* pParent);
    ~CSetupDlg() override;

    // TRUE when strVersion ranks above the version installed under
    // HKLM\strRegPath, or none is installed. Writes three log lines.
    BOOL CheckVersion(CString strRegPath, CString strVersion);
    // TRUE when strNew ranks above strOld, comparing dot-separated tokens
    // as text.
    static BOOL CompareVersions(CString strNew, CString strOld);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    bool OnCommand(UINT nID, UINT nCode, HWND hCtl) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    void OnPaint();
    void OnBtnInstall();
    void OnBtnRepair();
    void OnBtnUninstall();
    // The exit sequence, also run when a task run has ended.
    void OnBtnClose();
    LRESULT OnDllEnd(WPARAM wParam, LPARAM lParam);

    BOOL Confirm(int nMode);
    void StartSetup(CString strScriptName);
    // Removes the engine and hands the program to the self-removal library
    // once the uninstall script is gone from the program's folder.
    void DelMe();

private:
    // The shell's hidden "open" of the fonts folder; its result is not
    // examined.
    void OpenFontsFolder();

    FILE* m_fpRemover;
    CString m_strUninstallScript;
    CLicenseDlg m_dlgLicense;
    HMODULE m_hEngine;
    char* m_pszScript;
    CString m_strScript;
    CSkinButton m_btnClose;
    CSkinButton m_btnInstall;
    CSkinButton m_btnUninstall;
    CSkinButton m_btnRepair;
    CStatic m_stcFrame;
    BOOL m_bInstallMode;
    HICON m_hIcon;
};
