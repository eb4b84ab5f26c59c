// The rules a setup script's text follows, as plain functions: named
// places in paths and values, registry key names, and the wording of what
// the engine tells the user when a run stops.
#pragma once
#include <windows.h>
#include <string>
#include <utility>
#include <vector>

namespace worklane {

// The folders a path may start with, written {name}. Each is a full path
// without a trailing backslash; an empty installDir is not known, and
// installDirProblem then says why.
struct Places {
    std::string installDir;
    std::string installDirProblem;
    std::string programFiles;
    std::string windows;
    std::string system;
    std::string temp;
    std::string commonPrograms;  // the Start menu's programs folder for every user
    std::string commonDesktop;   // the desktop every user sees
    std::string commonAppData;   // application data shared by every user
    std::string installDate;     // values only: {installdate}, the run's day as YYYYMMDD
};

// The machine's own folders; installDir is left for the script to settle.
Places MachinePlaces();

// Replaces every {name} in text by its place (or {installdate} by its
// day) and every "{{" by "{".
// FALSE, with problem set, on an unknown name or an unclosed brace.
bool ExpandPlaces(const std::string& text, const Places& places, std::string& out, std::string& problem);

// A script's path as a full path without a trailing backslash (except a
// drive root): either relative to scriptFolder, or starting with a named
// place followed by a backslash or nothing. Absolute paths, wildcards and
// characters no file name can hold are refused, and so is anything that
// would not be an ordinary file or folder: a device's name in any
// component, the system's "\\?\" and "\\.\" forms, and, after a named
// place, a ".." that climbs out of it (the result must lie under it).
bool ResolvePath(const std::string& text, const std::string& scriptFolder, const Places& places,
                 std::string& out, std::string& problem);

// CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, CONIN$ or CONOUT$, in any
// case, with or without an extension and trailing dots or spaces: a name
// that opens a device in every folder.
bool IsReservedDeviceName(const std::string& component);

// A drive root, a share root, or a folder that is or holds one of the
// machine's named places (the install folder excepted): a delete of any
// of them is refused.
bool IsProtectedFolder(const std::string& fullPath, const Places& places);

// The folder of a full path, without its trailing backslash unless
// it is a drive root; empty when the path has no backslash.
std::string FolderOf(const std::string& fullPath);

// Case-insensitive: path is folder itself or lies somewhere inside it.
bool IsSameOrInside(const std::string& path, const std::string& folder);

// The full path of text, when it is one already (C:\... or \\server\...);
// used for the install folder read from the registry.
bool AbsoluteFolder(const std::string& text, std::string& out, std::string& problem);

// A regset's type attribute: "string" (REG_SZ), "expandable"
// (REG_EXPAND_SZ) or "number" (REG_DWORD).
bool ParseValueType(const std::string& text, DWORD& type, std::string& problem);

// A 32-bit number as a script writes it: decimal digits, or 0x and
// hexadecimal digits, with no sign and no spaces, from 0 to 4294967295.
bool ParseNumber(const std::string& text, DWORD& out, std::string& problem);

// A full path whose file name is a link's: something followed by ".lnk".
bool IsLinkName(const std::string& fullPath);

struct RegKey {
    HKEY root = nullptr;
    std::string rootName;  // "HKLM" or "HKCU"
    std::string subkey;    // never empty
    int depth = 0;         // the number of names in subkey
};

// "HKLM\SOFTWARE\tamboril", also with the long root names. Only the local
// machine and current user roots are allowed; the key is never the root.
bool ParseRegKey(const std::string& text, RegKey& out, std::string& problem);

// What stopped a run: the step (element and line, or the reading of the
// script), the paths or keys it names, the reason in the system's words,
// and, once the run's changes were undone, those that could not be.
struct Failure {
    std::string step;
    std::vector<std::pair<std::string, std::string>> details;
    std::string reason;
    bool beforeAnyStep = true;
    std::vector<std::string> notUndone;
};

// The message box text and caption for a failure.
std::string FailureText(const std::string& scriptPath, const Failure& failure);
std::string FailureCaption(const std::string& product);

// The system's own sentence for an error code, with the number:
// "Access denied. (error 5)".
std::string SystemReason(DWORD code);

// The same for an HRESULT, including the XML reader's own codes.
std::string HResultReason(HRESULT hr);

// "<copy> at line 7" (line 0: not known).
std::string StepName(const char* element, UINT line);

}  // namespace worklane
