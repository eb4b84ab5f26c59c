#include "tests/app/SetupRun.h"

SetupRun::SetupRun(const std::string& name, bool stage)
{
    m_dir = stage ? harness::Stage(name) : "C:\\kytest\\" + name + "\\";
    CreateDirectoryA((m_dir + "Log").c_str(), nullptr);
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
    harness::WaitFor([] { return false; }, 300);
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
