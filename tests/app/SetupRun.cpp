/*
 * Drives the real setup program for a test: prepares its folder, starts the process or attaches to
 * it, finds its windows and clicks in them. Start and Attach set the main window that the button
 * methods rely on, so one of them must succeed first; RunWatched starts the program itself and
 * needs no window. The process is killed when the object goes.
 */
#include "tests/app/SetupRun.h"

#include <set>

SetupRun::SetupRun(const std::string& name, bool stage)
{
    // Without staging the path is built the same way, so a second object can use the folder an
    // earlier one staged under that name.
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
        // Go on after the match, so that one message cannot serve two texts. Other messages may
        // lie between.
        ++at;
    }
    return true;
}

HWND SetupRun::PressYes(DWORD timeoutMs) const
{
    HWND dlg = WaitDialog(nullptr, timeoutMs);
    if (dlg) {
        harness::PumpFor(300);
        // The Yes button has the id IDOK. The click may close the dialog, so treat the returned
        // handle as a sign that it appeared.
        harness::ClickCenter(GetDlgItem(dlg, IDOK));
    }
    return dlg;
}

SetupRun::~SetupRun()
{
    m_process.Kill();
    harness::CloseShellFolderWindows();
}

bool SetupRun::Start(const std::string& workDir, const std::string& args, const char* title)
{
    if (!m_process.Start(Exe(), args, workDir))
        return false;
    m_hWnd = m_process.WaitWindow(title, 15000);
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
            // Another copy may show the same title, so the window must belong to this folder's
            // program. Paths are compared without regard to case.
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
            // The main window may carry the very text looked for, so it is skipped.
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

namespace {

BOOL CALLBACK CollectShown(HWND h, LPARAM lp)
{
    if (IsWindowVisible(h))
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    // FALSE would stop the enumeration at this window.
    return TRUE;
}

std::vector<HWND> ShownWindows()
{
    std::vector<HWND> shown;
    EnumWindows(CollectShown, reinterpret_cast<LPARAM>(&shown));
    return shown;
}

std::string Describe(HWND h)
{
    char text[256] = {};
    GetWindowTextA(h, text, sizeof text);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    return harness::ClassName(h) + " '" + text + "' (" + std::to_string(pid) + ")";
}

}  // namespace

WatchedRun SetupRun::RunWatched(const std::string& args, DWORD timeoutMs)
{
    WatchedRun run;
    // Taken before the start, or the program's own first windows could pass for old ones.
    std::set<HWND> before;
    for (HWND h : ShownWindows())
        before.insert(h);
    std::set<HWND> seen;
    auto look = [&] {
        // insert reports true just the first time, so a window is listed once, described while it
        // is still there.
        for (HWND h : ShownWindows())
            if (!before.count(h) && seen.insert(h).second)
                run.shown.push_back(Describe(h));
    };
    // On a failed start, ended stays false and exitCode STILL_ACTIVE.
    if (!m_process.Start(Exe(), args))
        return run;
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    while (m_process.Running() && GetTickCount() - start < timeoutMs) {
        look();
        // Sets the pace of the looks, yet returns at once when the process ends.
        WaitForSingleObject(m_process.Handle(), 3);
    }
    run.ended = !m_process.Running();
    DWORD end = GetTickCount();
    while (GetTickCount() - end < 1000) {
        look();
        Sleep(3);
    }
    // Read a second after ended was, so check ended first: a late exit can leave it false beside a
    // final code.
    run.exitCode = m_process.ExitCode();
    return run;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// Quiet runs add lines of their own; the rest is the same as by hand.
std::vector<std::string> WithoutQuietLines(const std::vector<std::string>& log)
{
    std::vector<std::string> kept;
    // rfind from position 0 matches at the start of the line alone; the same words further in do
    // not drop it.
    for (const std::string& l : log)
        if (l.rfind("Quiet mode: ", 0) != 0 && l.rfind("Engine: ", 0) != 0)
            kept.push_back(l);
    return kept;
}
