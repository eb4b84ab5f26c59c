// What the process-log tests share: the writer program staged under any
// name, signal files to step it, a line's header, and the console window
// and text of a writer's mirror.
#pragma once
#include "tests/harness/Harness.h"

#include <windows.h>
#include <string>
#include <vector>

namespace logtest {

// A fresh C:\kytest\<name>\ holding the writer program as exeName, with an
// empty Log folder when withLog is set.
std::string StageWriter(const std::string& name, const std::string& exeName, bool withLog);

// A writer's steps wait on and signal through files in a folder of their
// own, so that they never show up among the files a log run leaves behind.
class Sync {
public:
    explicit Sync(const std::string& name);
    std::string Path(const std::string& flag) const { return m_dir + flag; }
    // Waits (bounded) until the writer has created the flag.
    bool Reached(const std::string& flag, DWORD timeoutMs = 20000) const;
    // Creates the flag the writer waits for.
    void Release(const std::string& flag) const;

private:
    std::string m_dir;
};

// Length of a well-formed header "s.mmm MM/DD/YYYY hh:mm:ss  " at the start
// of line, or 0; ticks gets the tick difference the first column shows.
size_t HeaderLength(const std::string& line, DWORD* ticks = nullptr);
// Whether ticks lies in [from, to], counted modulo 2^32.
bool TicksWithin(DWORD ticks, DWORD from, DWORD to);

// The log mutex is held by some running process.
bool LogMutexHeld();

std::string ConsoleTitle(const std::string& logPath);
// The visible console window titled title, or null.
HWND ConsoleWindow(const std::string& title);
bool WaitConsoleShown(const std::string& title, DWORD timeoutMs = 10000);
bool WaitConsoleGone(const std::string& title, DWORD timeoutMs = 10000);
// Process pid has a console (one it could write a mirror to).
bool HasConsole(DWORD pid);
// The rows of the console process pid writes to, up to its cursor, with
// trailing blanks removed. Empty when that process has no console.
std::vector<std::string> ConsoleRows(DWORD pid);

// Every file and folder below dir, as paths relative to it, sorted.
std::vector<std::string> ListTree(const std::string& dir);

}  // namespace logtest
