// One run of the real KyInstall.exe from a staged copy of the distribution.
#pragma once
#include "tests/harness/Harness.h"
#include "res/resource.h"

#include <string>
#include <vector>

// A folder that already holds the program, e.g. the installed copy.
struct ExistingFolder {
    std::string dir;  // ending with a backslash
    bool withLog;     // create a Log folder, so that the run leaves its log
};

// Are the texts found in the log's messages, in this order?
bool LogInOrder(const std::vector<std::string>& log, const std::vector<std::string>& texts);

// The lines joined by newlines, for a failure message.
std::string Join(const std::vector<std::string>& lines);

// The log without the lines only a quiet run writes.
std::vector<std::string> WithoutQuietLines(const std::vector<std::string>& log);

// A run of the program with a command line, watched until it has ended.
struct WatchedRun {
    bool ended = false;                // within the time limit
    DWORD exitCode = STILL_ACTIVE;     // the whole code, from GetExitCodeProcess
    std::vector<std::string> shown;    // every window that showed: "class 'text' (pid)"
};

class SetupRun {
public:
    // Stages build\dist into C:\kytest\<name>\ (with a Log folder, so the
    // run leaves its log) unless told to keep an existing folder.
    explicit SetupRun(const std::string& name, bool stage = true);
    explicit SetupRun(const ExistingFolder& folder);
    ~SetupRun();

    const std::string& Dir() const { return m_dir; }
    std::string Exe() const { return m_dir + "KyInstall.exe"; }
    std::string LogPath() const { return m_dir + "Log\\KyInstall.log"; }

    // Starts the program with args and waits for its main window, the one
    // with that text (null: its first window, whatever its text).
    bool Start(const std::string& workDir = "", const std::string& args = "",
               const char* title = "Corvalene Setup");
    // Waits for the program to be started from this folder by someone
    // else, and takes over its process and main window.
    bool Attach(DWORD timeoutMs = 15000);
    HWND Window() const { return m_hWnd; }
    HWND Button(int id) const { return GetDlgItem(m_hWnd, id); }
    bool Shown(int id) const { return harness::IsShown(Button(id)); }
    // "ICRU" letters of the shown command buttons, e.g. "IRU" or "U".
    std::string Offered() const;

    // Clicks a button with real input, at its centre.
    void Press(int id) const;
    // A top-level window of the program with this text, or of the dialog
    // class when text is null.
    HWND WaitDialog(const char* text, DWORD timeoutMs = 10000) const;
    // Presses the Yes button of the next captionless dialog (a question or
    // the success notice). Returns that dialog, or null.
    HWND PressYes(DWORD timeoutMs = 20000) const;

    bool WaitExit(DWORD timeoutMs = 15000) { return m_process.WaitExit(timeoutMs); }

    // Starts the program with args and, every few milliseconds until it
    // has ended and for a second after, looks at every visible top-level
    // window of the prefix: any that was not showing before the start is
    // recorded, whichever process it belongs to.
    WatchedRun RunWatched(const std::string& args, DWORD timeoutMs = 30000);
    harness::Process& Proc() { return m_process; }
    std::vector<std::string> Log() const { return harness::LogMessages(LogPath()); }

private:
    std::string m_dir;
    harness::Process m_process;
    HWND m_hWnd = nullptr;
};
