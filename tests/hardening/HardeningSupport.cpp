/*
 * Helpers that drive a setup program from outside and observe it through window messages, region
 * queries, files and process handles. The path functions add the long-path prefix themselves, so
 * callers pass plain absolute paths with backslashes. WideProcess starts a program through a shell
 * command and then follows it on two tracks: a process handle when the new process is seen in
 * time, and otherwise a status file that appears once the loader has returned. Windows, WaitWindow
 * and Kill depend on the first track, while WaitExit and ExitCode fall back to the second.
 * StartThroughLoader has to come first, as it fills in both.
 */
#include "tests/hardening/HardeningSupport.h"

#include <tlhelp32.h>
#include <cstdlib>
#include <set>
#include <vector>

namespace hardening {

bool Responsive(HWND hWnd, DWORD timeoutMs)
{
    DWORD_PTR result = 0;
    // A destroyed handle gives false before anything is sent. The answer itself is ignored, since
    // a handled WM_NULL normally yields 0; only the call's own return value tells an answer from a
    // timeout.
    return IsWindow(hWnd) &&
           SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result) != 0;
}

SIZE WindowSize(HWND hWnd)
{
    RECT r = harness::WindowRect(hWnd);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

bool HasRegion(HWND hWnd)
{
    // GetWindowRgn copies into a region that must already exist, hence the empty one. The copy
    // belongs to this function and is deleted here; the window keeps its own.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    int kind = GetWindowRgn(hWnd, rgn);
    DeleteObject(rgn);
    return kind != ERROR;
}

bool InRegion(HWND hWnd, int x, int y)
{
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    // False covers both a point outside the region and a window with no region; HasRegion tells
    // the two apart.
    bool inside = GetWindowRgn(hWnd, rgn) != ERROR && PtInRegion(rgn, x, y);
    DeleteObject(rgn);
    return inside;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value)
    : m_name(name), m_had(false)
{
    std::vector<char> old(32768);
    DWORD n = GetEnvironmentVariableA(name, old.data(), static_cast<DWORD>(old.size()));
    // On success n is the length without the terminator. Zero, for a variable that is missing or
    // empty, leaves m_had false, and the destructor then removes the variable.
    if (n > 0 && n < old.size()) {
        m_had = true;
        m_old.assign(old.data(), n);
    }
    SetEnvironmentVariableA(name, value.c_str());
}

ScopedEnv::~ScopedEnv()
{
    SetEnvironmentVariableA(m_name.c_str(), m_had ? m_old.c_str() : nullptr);
}

bool CloseMain(SetupRun& run, DWORD timeoutMs)
{
    // Posted, not sent, so a program that opens a dialog in reply cannot hold the caller beyond
    // timeoutMs. With no window left, only the wait remains.
    if (run.Window())
        PostMessageA(run.Window(), WM_CLOSE, 0, 0);
    return run.WaitExit(timeoutMs) && run.Proc().ExitCode() == 0;
}

// ---- wide paths --------------------------------------------------------

namespace {

// The prefix turns off path normalisation: forward slashes and relative parts are not resolved, so
// the path must be absolute and use backslashes.
std::wstring Prefixed(const std::wstring& path) { return L"\\\\?\\" + path; }

}  // namespace

std::wstring Widen(const std::string& ascii)
{
    // Each byte becomes one wide character with no code page involved, which is right for ASCII
    // only.
    return std::wstring(ascii.begin(), ascii.end());
}

bool MakeFolders(const std::wstring& folder)
{
    // The search starts at 3 to step over the root. For "C:\a\b" it finds the backslash at 4 and
    // creates "C:\a"; the call after the loop creates "C:\a\b". Failures for levels that already
    // exist are ignored, and the final check decides the result.
    for (size_t at = folder.find(L'\\', 3); at != std::wstring::npos; at = folder.find(L'\\', at + 1))
        CreateDirectoryW(Prefixed(folder.substr(0, at)).c_str(), nullptr);
    CreateDirectoryW(Prefixed(folder).c_str(), nullptr);
    return ExistsW(folder);
}

bool CopyInto(const std::string& from, const std::wstring& to)
{
    return CopyFileW(Widen(from).c_str(), Prefixed(to).c_str(), FALSE) != FALSE;
}

bool ExistsW(const std::wstring& path)
{
    std::wstring p = path;
    // Trailing backslashes go, but three characters stay, so that "C:\" remains the root of the
    // drive.
    while (p.size() > 3 && p.back() == L'\\')
        p.pop_back();
    return GetFileAttributesW(Prefixed(p).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFileW(const std::wstring& path)
{
    std::string out;
    // Sharing for writing lets a file be read while another process still has it open for writing,
    // if that process shares reading.
    HANDLE h = CreateFileW(Prefixed(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        out.append(buf, n);
    CloseHandle(h);
    return out;
}

void WriteFileW(const std::wstring& path, const std::string& bytes)
{
    HANDLE h = CreateFileW(Prefixed(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD n = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
}

void RemoveTreeW(const std::wstring& path)
{
    std::wstring p = path;
    while (p.size() > 3 && p.back() == L'\\')
        p.pop_back();
    DWORD attr = GetFileAttributesW(Prefixed(p).c_str());
    if (attr == INVALID_FILE_ATTRIBUTES)
        return;
    if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(Prefixed(p).c_str());
        return;
    }
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(Prefixed(p + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name != L"." && name != L"..")
                RemoveTreeW(p + L"\\" + name);
        } while (FindNextFileW(h, &fd));
        // The search handle is closed before the folder is removed, as an open one can keep the
        // folder in place.
        FindClose(h);
    }
    RemoveDirectoryW(Prefixed(p).c_str());
}

WideProcess::~WideProcess()
{
    // Kill needs the process handle, so it runs before the handles are closed.
    Kill();
    if (m_pi.hProcess)
        CloseHandle(m_pi.hProcess);
    if (m_pi.hThread)
        CloseHandle(m_pi.hThread);
    if (!m_status.empty())
        DeleteFileW(m_status.c_str());
    harness::CloseShellFolderWindows();
}

namespace {

// Processes running a program of that file name.
std::set<DWORD> ProcessesNamed(const char* name)
{
    std::set<DWORD> pids;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return pids;
    PROCESSENTRY32 pe{};
    // Process32First fails unless the size is filled in beforehand.
    pe.dwSize = sizeof pe;
    for (BOOL more = Process32First(snap, &pe); more; more = Process32Next(snap, &pe))
        if (lstrcmpiA(pe.szExeFile, name) == 0)
            pids.insert(pe.th32ProcessID);
    CloseHandle(snap);
    return pids;
}

// The Unix name of a Windows path, through Wine's own kernel32 export;
// empty where there is none.
std::string UnixName(const std::wstring& path)
{
    using ToUnix = char*(CDECL*)(LPCWSTR);
    auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        return std::string();
    char* unix = toUnix(path.c_str());
    if (!unix)
        return std::string();
    std::string name = unix;
    // Wine allocates the returned string on the process heap and leaves the caller to free it.
    HeapFree(GetProcessHeap(), 0, unix);
    return name;
}

// A file of its own for each start in this test process.
std::wstring StatusFileName()
{
    static unsigned s_starts = 0;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"ky-loader-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++s_starts) + L".status";
}

}  // namespace

bool WideProcess::StatusRecorded() const
{
    return !m_status.empty() && GetFileAttributesW(m_status.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WideProcess::Ended() const
{
    // The handle takes precedence: the process can be over a moment before the shell has written
    // its status.
    if (m_pi.hProcess)
        return WaitForSingleObject(m_pi.hProcess, 0) == WAIT_OBJECT_0;
    return StatusRecorded();
}

bool WideProcess::StartThroughLoader(const std::wstring& exe, const std::wstring& unixEnv, const std::wstring& args)
{
    // Without a backslash rfind gives npos, and adding 1 wraps to 0, so the whole string is taken
    // as the name.
    const std::wstring file = exe.substr(exe.rfind(L'\\') + 1);
    const std::string name(file.begin(), file.end());
    // Taken before the start, so that a process of the same name already running is not mistaken
    // for the new one.
    const std::set<DWORD> before = ProcessesNamed(name.c_str());
    // The command line reaches the Unix side in UTF-8. The status is written
    // under another name and then renamed, so it is never read half done.
    m_status = StatusFileName();
    // The mere existence of this file means "ended", so a leftover must go before the start.
    DeleteFileW(m_status.c_str());
    const std::string status = UnixName(m_status);
    if (status.empty())
        return false;
    const std::wstring unixStatus = Widen(status);
    // Single quotes keep the backslashes and spaces of exe from the shell, so exe must hold no
    // single quote. The settings and args stand unquoted and are split by the shell. The semicolon
    // records a status even when the program fails.
    std::wstring cmd = L"/bin/sh -c \"" + unixEnv + L" wine '" + exe + L"' " + args +
                       L" >/dev/null 2>&1 </dev/null; echo $? >'" + unixStatus + L".part'; mv '" + unixStatus +
                       L".part' '" + unixStatus + L"'\"";
    // CreateProcessW may write into its command line, so it gets a mutable, terminated buffer.
    std::vector<wchar_t> buf(cmd.begin(), cmd.end());
    buf.push_back(L'\0');
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION shell{};
    if (!CreateProcessW(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &shell))
        return false;
    if (shell.hProcess) CloseHandle(shell.hProcess);
    if (shell.hThread) CloseHandle(shell.hThread);
    DWORD pid = 0;
    harness::WaitFor([&] {
        for (DWORD p : ProcessesNamed(name.c_str()))
            if (!before.count(p))
                pid = p;
        return pid != 0 || StatusRecorded();
    }, 15000);
    // A program that ended before it was seen still counts as started; its exit code then comes
    // from the status file.
    if (!pid)
        return StatusRecorded();
    // These rights serve the waits, the exit code and Kill, in that order.
    m_pi.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, pid);
    m_pi.dwProcessId = pid;
    return m_pi.hProcess != nullptr;
}

namespace {

struct WindowSearch {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectProcessWindows(HWND h, LPARAM lp)
{
    auto* s = reinterpret_cast<WindowSearch*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == s->pid && IsWindowVisible(h))
        s->found.push_back(h);
    return TRUE;
}

}  // namespace

std::vector<HWND> WideProcess::Windows() const
{
    WindowSearch s{m_pi.dwProcessId, {}};
    EnumWindows(CollectProcessWindows, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

HWND WideProcess::WaitWindow(const char* text, DWORD timeoutMs) const
{
    HWND found = nullptr;
    harness::WaitFor([&] {
        for (HWND h : Windows())
            if (!text || harness::WindowText(h) == text)
                found = h;
        return found != nullptr;
    }, timeoutMs);
    return found;
}

bool WideProcess::WaitExit(DWORD timeoutMs)
{
    return harness::WaitFor([&] { return Ended(); }, timeoutMs);
}

// The loader's status is the exit code modulo 256; the process handle,
// where there is one, gives it whole.
DWORD WideProcess::ExitCode() const
{
    // STILL_ACTIVE (259) is also the answer when neither a handle nor a readable status exists.
    DWORD code = STILL_ACTIVE;
    if (m_pi.hProcess) {
        GetExitCodeProcess(m_pi.hProcess, &code);
    } else if (StatusRecorded()) {
        const std::string text = harness::ReadFile(std::string(m_status.begin(), m_status.end()));
        char* end = nullptr;
        const unsigned long value = std::strtoul(text.c_str(), &end, 10);
        if (end != text.c_str())
            code = static_cast<DWORD>(value);
    }
    return code;
}

void WideProcess::Kill()
{
    if (m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT) {
        // Termination completes asynchronously, hence the bounded wait after it. ExitCode then
        // reports 99.
        TerminateProcess(m_pi.hProcess, 99);
        WaitForSingleObject(m_pi.hProcess, 5000);
    }
}

}  // namespace hardening
