// The rules of the self-removal as plain functions on bounded buffers:
// what the rundll32 command line names, which file the library may
// remove, and how it starts its second stage. Every function that fills a
// buffer takes its size and fails rather than cut a path short.
#pragma once
#include <windows.h>
#include <cstddef>

namespace sweepkit {

// The text rundll32 hands to an entry, as a path: white space around it
// and one pair of surrounding quotes dropped. The path itself may hold
// spaces; rundll32 passes the rest of its command line as it is. FALSE
// when nothing is left or it does not fit.
bool PathFromCommandLine(const char* text, char* out, size_t cap);

// The folder of a full path, without a trailing backslash (a drive
// root keeps its own). FALSE when the path has no backslash or the folder
// does not fit.
bool FolderOf(const char* path, char* out, size_t cap);

// Case-insensitive comparison of two paths in the ANSI code page.
bool SamePath(const char* a, const char* b);

// The program may be removed only when it lies directly in the library's
// own folder and is not the library itself.
bool MayRemoveProgram(const char* program, const char* library);

// "rundll32" "copy",_SweepkitFinish@16 "original": the second stage, run
// from the temporary copy with the original library's path.
bool FinishCommandLine(const char* rundll32, const char* copy, const char* original, char* out, size_t cap);

// The second stage's copy: temp (ending with a backslash) followed by
// "swk", unique as eight hexadecimal digits, and ".tmp".
bool CopyName(const char* temp, DWORD unique, char* out, size_t cap);

// The event the second stage sets once rundll32 has loaded it, named
// after its copy's file name, so that the first stage knows when it may
// let go of the copy: "Sweepkit.Loaded." followed by that name.
bool LoadedEventName(const char* copy, char* out, size_t cap);

}  // namespace sweepkit
