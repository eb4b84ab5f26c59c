// The rules of the main window's start and exit steps, as plain functions.
#pragma once
#include <cstddef>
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
