// The rules of a quiet run, started by a deployment tool with a command
// line such as "KyInstall.exe /quiet /install": how the command line is
// read, whether the asked command may run where the program stands, and
// which exit code tells the tool how it went.
#pragma once
#include "support/CommandLine.h"
#include <windows.h>
#include <cstddef>
#include "framework/CString.h"

// Exit codes in the meaning deployment tools give them.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1603;
constexpr int kExitCancelled = 1602;
constexpr int kExitNotInstalled = 1605;
constexpr int kExitBusy = 1618;
constexpr int kExitBadCommandLine = 1639;
constexpr int kExitRestartNeeded = 3010;

enum class QuietCommand { None, Install, Repair, Uninstall };

struct QuietRequest {
    bool quiet = false;                         // /quiet is on the command line
    bool usage = false;                         // /? is on the command line
    QuietCommand command = QuietCommand::None;  // what it asks for, when understood
    CString logPath;                            // /log:PATH of a quiet run, when given
    CString error;                              // why it is not understood; empty when it is
};

// Reads the arguments. Switches start with "/" or "-" and are not
// case-sensitive; double quotes group and are dropped. Without /quiet the
// arguments are looked at only for /? (usage), so that a double click, or
// a shortcut with extra text, behaves as it always did. With /quiet,
// exactly one of /install, /repair, /uninstall must come with it
// (repeating a switch is harmless), at most one /log:PATH with a path
// (the engine reads the same switch from the command line), and nothing
// else but /lang, which support/LanguageRules.h reads whether /quiet is
// there or not; /? with /quiet is not understood either (the usage goes to
// the log).
QuietRequest ParseQuietCommandLine(const char* args);

// What the main window offers when it has opened, and whether a version
// is recorded at all.
struct QuietOffer {
    bool install;
    bool repair;
    bool uninstall;
    bool installed;
};

struct QuietDecision {
    bool run;        // carry the command out
    int exitCode;    // when not: the code to end with
    CString reason;  // when not: why, for the log
};

// A quiet command runs only where the window would offer it. Repair and
// Uninstall with nothing installed end with kExitNotInstalled; any other
// command the window would not offer ends with kExitFailed.
QuietDecision DecideQuietRun(QuietCommand command, const QuietOffer& offer);

// The exit code of a run from the engine's WM_TASK_DONE result.
int ExitCodeOfTaskResult(WPARAM result);

// The usage box's text: the switches and the exit codes, lines ending in
// "\r\n".
const char* UsageText();

// The name of a command as the log writes it ("Install", ...).
const char* QuietCommandName(QuietCommand command);

// The lines of a text the engine reports, one after the other: pos starts
// at 0; each call puts the next non-empty line (without its CR or LF) into
// line and returns true, or returns false when none is left. The text is
// the first length bytes at text, or up to a zero byte before them.
bool NextReportLine(const char* text, size_t length, size_t& pos, CString& line);

// What of an engine report the log keeps. A report of more than limit
// bytes keeps its beginning (the script, the step) and its end (the
// reason, what was undone and what not), the end taking three quarters of
// the limit, each part cut at a line break where it has one; the bytes
// between them are left out. A report that fits is kept whole.
struct ReportCut {
    size_t length;     // the report: the given size, or up to a zero byte before it
    size_t headEnd;    // the first part is [0, headEnd)
    size_t tailStart;  // the last part is [tailStart, length); headEnd when nothing is left out
};
ReportCut CutReport(const char* text, size_t size, size_t limit);
