// The main setup window: a skinned, borderless dialog with four picture
// buttons. It decides what to offer from the registry, runs the task
// scripts through the task engine and closes through the exit sequence.
#pragma once
#include <cstdio>
#include "app/QuietRules.h"
#include "app/RunWatch.h"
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

    // Before the process ends: while the engine still works, waits for it
    // (bounded by kEngineEndLimitMs, app/RunWatch.h), with a log line when
    // it has to wait and one when the limit passes.
    void LetEngineEnd();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    bool OnCommand(UINT nID, UINT nCode, HWND hCtl) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // Enter and Esc (Alt+F4 comes as Esc): while a run works they ask the
    // engine whether to stop it, as Close does.
    void OnOK() override;
    void OnCancel() override;

    void OnPaint();
    void OnBtnInstall();
    void OnBtnRepair();
    void OnBtnUninstall();
    // The exit sequence, also run when a task run has ended.
    void OnBtnClose();
    LRESULT OnDllEnd(WPARAM wParam, LPARAM lParam);
    // The run's end, once its notice counts: the success notice where it
    // applies, then the exit sequence.
    void EndOfRun(WPARAM result);
    // A request to close while a run works goes to the engine's stop
    // question. False when no run works (or the engine cannot be asked):
    // the request then closes as it always has.
    bool AskEngineToStop();
    // What the window knows of the run; the engine is given waitMs to end.
    RunFacts Facts(DWORD waitMs) const;
    template <typename Pfn> Pfn EngineExport(const char* name) const;
    // After an uninstall run from elsewhere than the installed copy.
    void RemoveInstalledCopy();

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
    bool m_bQuietStarted = false;

    // The run: started, its notice not honoured yet; how many ExecTask
    // calls took a script meanwhile (a second command pressed during a run
    // is refused by the engine with a notice of its own); a notice that
    // came while the engine still worked, honoured once it has ended.
    bool m_bRunWorking = false;
    int m_nRunsUnfinished = 0;
    bool m_bNoticeWaiting = false;
    WPARAM m_waitingNotice = 0;
    DWORD m_dwEngineEndSeen = 0;
    bool m_bClosing = false;
    // The uninstall run and the install folder recorded before it.
    bool m_bUninstallRun = false;
    CString m_strSetupPathBefore;
};
