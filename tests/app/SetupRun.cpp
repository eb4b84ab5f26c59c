#include "tests/app/SetupRun.h"

SetupRun::SetupRun(const std::string& name, bool stage)
{
    m_dir = stage ? harness::Stage(name) : "C:\\kytest\\" + name + "\\";
    CreateDirectoryA((m_dir + "Log").c_str(), nullptr);
}

SetupRun::SetupRun(const ExistingFolder& folder)
    : m_dir(folder.dir)
{
    if (folder.withLog)
        CreateDirectoryA((m_dir + "Log").c_str(), nullptr);
}

bool LogInOrder(const std::vector<std::string>& log, const std::vector<std::string>& texts)
{
    int at = 0;
    for (const std::string& t : texts) {
        at = harness::FindMessage(log, t, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

HWND SetupRun::PressYes(DWORD timeoutMs) const
{
    HWND dlg = WaitDialog(nullptr, timeoutMs);
    if (dlg) {
        harness::PumpFor(300);
        harness::ClickCenter(GetDlgItem(dlg, IDOK));
    }
    return dlg;
}

SetupRun::~SetupRun()
{
    m_process.Kill();
    harness::CloseShellFolderWindows();
}

bool SetupRun::Start(const std::string& workDir)
{
    if (!m_process.Start(Exe(), "", workDir))
        return false;
    m_hWnd = m_process.WaitWindow("Corvalene Setup", 15000);
    // The shell's folder window opens a moment after ours; close it so it
    // covers nothing the test looks at.
    harness::PumpFor(300);
    harness::CloseShellFolderWindows();
    return m_hWnd != nullptr;
}

bool SetupRun::Attach(DWORD timeoutMs)
{
    harness::WaitFor([&] {
        HWND h = nullptr;
        while ((h = FindWindowExA(nullptr, h, nullptr, "Corvalene Setup")) != nullptr) {
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            bool ours = lstrcmpiA(harness::ProcessImage(pid).c_str(), Exe().c_str()) == 0;
            if (ours && IsWindowVisible(h) && m_process.Attach(pid)) {
                m_hWnd = h;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    harness::PumpFor(300);
    harness::CloseShellFolderWindows();
    return m_hWnd != nullptr;
}

std::string SetupRun::Offered() const
{
    std::string s;
    if (Shown(IDC_SETUP_INSTALL)) s += 'I';
    if (Shown(IDC_SETUP_REPAIR)) s += 'R';
    if (Shown(IDC_SETUP_UNINSTALL)) s += 'U';
    if (Shown(IDC_SETUP_CLOSE)) s += 'C';
    return s;
}

void SetupRun::Press(int id) const
{
    harness::ClickCenter(Button(id));
}

HWND SetupRun::WaitDialog(const char* text, DWORD timeoutMs) const
{
    HWND found = nullptr;
    harness::WaitFor([&] {
        for (HWND h : m_process.Windows()) {
            if (h == m_hWnd)
                continue;
            if (text ? harness::WindowText(h) == text : harness::ClassName(h) == "#32770") {
                found = h;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return found;
}
