// The rules of the main window's start and exit steps, as plain functions.
#pragma once
#include <cstddef>
#include <windows.h>
#include "framework/CString.h"

// The fonts folder derived from the system folder: cut before the last
// backslash twice, then "\fonts". C:\WINDOWS\system32\ gives C:\WINDOWS\fonts.
CString FontsFolderOf(const CString& systemDir);

// A folder without its whole run of trailing backslashes: D:\Setup\ gives
// D:\Setup, E:\ gives E:.
CString WithoutTrailingBackslashes(const CString& folder);

// How the self-removal library is named on the rundll32 command line.
enum class RemoverForm {
    None,        // not found: no command line
    CurrentDir,  // " sweepkit.dll,_Sweepkit@16 " (found in the current directory)
    ModuleDir,   // " \"<module dir>sweepkit.dll\",_Sweepkit@16 "
};

// Joins the runner, the library piece and the program's path, unquoted,
// into buf. Returns false, with buf empty, when the whole line and its zero
// do not fit in cap bytes or form is None: nothing is ever written past buf.
bool BuildRemovalCommand(char* buf, size_t cap, const char* runner, RemoverForm form,
                         const char* moduleDir, const char* programPath);

// Runner path: folder + "\rundll32.exe", into buf; false (buf empty) when it
// does not fit.
bool BuildRunnerPath(char* buf, size_t cap, const char* folder);

// The program's own path is read into a buffer of this many bytes.
constexpr DWORD kProgramPathBuffer = MAX_PATH;

// What the exit sequence finds before it removes anything.
struct RemovalFacts {
    size_t scriptPathLength;  // the uninstall script's full path, in bytes
    bool scriptFound;         // the file search found the script
    DWORD programPathAnswer;  // GetModuleFileNameA's answer for kProgramPathBuffer bytes
};

// What it then does.
struct RemovalPlan {
    bool removeEngine;      // the script is gone: Worklane.dll goes, then the self-removal
    bool programPathWhole;  // the program's path may be handed to the self-removal
};

// The uninstall script keeps everything while it is there. A script path of
// MAX_PATH bytes or more cannot be looked for by the file search, and the
// script may well be there, so it counts as present.
//
// The program's path is whole when the answer is shorter than the buffer:
// then the name and its zero fit. A name that does not fit comes back cut,
// and the answer is the buffer's size (Windows; Wine as well, measured:
// Wine leaves the cut name unterminated), so a cut name is never taken for
// the program, which would hand the self-removal another file's name. An
// answer of 0 is a failed call.
RemovalPlan PlanRemoval(const RemovalFacts& facts);

// What the exit sequence learns about the uninstaller copy in the
// temporary folder, through the one handle it holds on it.
struct UninstallerFacts {
    bool found;         // the file search found something of that name
    bool opened;        // opened for reading, others may only read it too
    bool folder;        // what holds the name is a folder
    DWORD attributes;   // of the opened file
    DWORD links;        // the names the file has (hard links)
    bool adminsOnly;    // its owner and access list let only administrators change it
};

// Whether to start it, and when not, why (for the log; null when there is
// nothing there, which needs no line). Only the product's own copy is
// started: a regular file with one name, not a link, that nobody but the
// administrators could have written, so that nothing another user placed
// there runs with the setup's rights. A folder of that name is no program:
// the shell would open a window on it, which serves no one.
struct UninstallerVerdict {
    bool start;
    const char* refusal;
};
UninstallerVerdict JudgeUninstallerCopy(const UninstallerFacts& facts);
