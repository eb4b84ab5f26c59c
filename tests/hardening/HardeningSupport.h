// What the hardening tests share: a bounded check that a window still
// answers, environment variables set for the programs a test starts, and
// the end of a run with the program's own Cancel handling.
#pragma once
#include "tests/app/SetupRun.h"

#include <windows.h>
#include <string>
#include <vector>

namespace hardening {

// The window's thread answers a message within timeoutMs.
bool Responsive(HWND hWnd, DWORD timeoutMs = 5000);

SIZE WindowSize(HWND hWnd);

// The window has a region of its own; when it has, whether the point (in
// window coordinates) lies in it.
bool HasRegion(HWND hWnd);
bool InRegion(HWND hWnd, int x, int y);

// Sets an environment variable of the test process, inherited by every
// program it starts, for the object's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_old;
    bool m_had;
};

// Closes the main window as the Escape key would (WM_CLOSE, the dialog's
// Cancel) and waits, bounded, for the process to end. True when it ended
// with exit code 0.
bool CloseMain(SetupRun& run, DWORD timeoutMs = 15000);

// ---- wide paths --------------------------------------------------------
// Folders beyond MAX_PATH, or named in characters of another code page, go
// through the wide functions with the "\\?\" prefix.
std::wstring Widen(const std::string& ascii);
bool MakeFolders(const std::wstring& folder);   // every missing level
bool CopyInto(const std::string& from, const std::wstring& to);
bool ExistsW(const std::wstring& path);
std::string ReadFileW(const std::wstring& path);
void WriteFileW(const std::wstring& path, const std::string& bytes);
void RemoveTreeW(const std::wstring& path);

// A program started by its wide path the way a Unix desktop starts it,
// through the "wine" loader, with Unix environment settings such as
// "LANG=ja_JP.UTF-8" (the locale, and with it the ANSI code page, comes
// from there). The platform's own process creation refuses a program path
// that does not fit MAX_PATH; the loader takes it. The process is found by
// its file name; one that ends before it is found (a program that refuses
// to run ends at once) is known by the exit status the shell records after
// the loader returns.
class WideProcess {
public:
    WideProcess() = default;
    ~WideProcess();   // ends it if it still runs (bounded)
    WideProcess(const WideProcess&) = delete;
    WideProcess& operator=(const WideProcess&) = delete;

    bool StartThroughLoader(const std::wstring& exe, const std::wstring& unixEnv = L"",
                            const std::wstring& args = L"");
    // Its first visible top-level window with that text, waiting up to
    // timeoutMs.
    HWND WaitWindow(const char* text, DWORD timeoutMs) const;
    std::vector<HWND> Windows() const;   // its visible top-level windows
    bool WaitExit(DWORD timeoutMs);
    DWORD ExitCode() const;
    void Kill();

private:
    bool Ended() const;   // the process, or the loader behind it, has ended
    bool StatusRecorded() const;

    PROCESS_INFORMATION m_pi{};
    std::wstring m_status;   // the file the shell writes the exit status into
};

}  // namespace hardening
