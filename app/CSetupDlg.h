// The main setup window: a skinned, borderless dialog with four picture
// buttons. It decides what to offer from the registry, runs the task
// scripts through the task engine and closes through the exit sequence.
#pragma once
#include <cstdio>
#include "app/QuietRules.h"
#include "skin/CSkinDialog.h"
#include "dialogs/CLicenseDlg.h"
#include "controls/CSkinButton.h"
#include "framework/CLibrary.h"
#include "framework/CStatic.h"

class CSetupDlg : public CSkinDialog {
public:
    explicit CSetupDlg(CWnd* pParent);
    ~CSetupDlg() override;

    // TRUE when strVersion ranks above the version installed under
    // HKLM\strRegPath, or none is installed. Writes three log lines.
    BOOL CheckVersion(CString strRegPath, CString strVersion);

    // Before DoModal: carry out this command without ever showing a window,
    // as a deployment tool asks for it; None (the default) is a run by hand.
    void SetQuietCommand(QuietCommand command) { m_quietCommand = command; }
    // After DoModal, for a quiet run: the code the process ends with.
    int QuietExitCode() const { return m_nQuietExit; }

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
    // True when the engine took the script and will post WM_TASK_DONE.
    bool StartSetup(CString strScriptName);
    // Removes the engine and hands the program to the self-removal library
    // once the uninstall script is gone from the program's folder.
    void DelMe();

    bool Quiet() const { return m_quietCommand != QuietCommand::None; }
    void OnQuietStart();
    void OnEngineReport(const COPYDATASTRUCT* pData);
    // A message box by hand; a log line in a quiet run.
    void Tell(const CString& text);

private:
    // The shell's hidden "open" of the fonts folder; its result is not
    // examined.
    void OpenFontsFolder();

    FILE* m_fpRemover;
    CString m_strUninstallScript;
    CLicenseDlg m_dlgLicense;
    CLibrary m_engine;
    char* m_pszScript;
    CString m_strScript;
    CSkinButton m_btnClose;
    CSkinButton m_btnInstall;
    CSkinButton m_btnUninstall;
    CSkinButton m_btnRepair;
    CStatic m_stcFrame;
    BOOL m_bInstallMode;
    HICON m_hIcon;
    QuietCommand m_quietCommand = QuietCommand::None;
    int m_nQuietExit = kExitDone;
    bool m_bQuietRunWorking = false;
};
