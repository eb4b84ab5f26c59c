// Writing a shell link (.lnk) through the shell's own link object, so
// that Explorer, the Start menu and every other reader of links sees
// exactly what the shell itself would have written.
#pragma once
#include <windows.h>
#include <string>

namespace worklane {

// What a link holds. target is a full path; the others may be empty,
// which leaves them out of the link.
struct ShellLink {
    std::string target;
    std::string arguments;
    std::string workFolder;
    std::string icon;  // a file whose first icon the link shows
    std::string description;
};

// Writes link to the file at path (a full path ending in .lnk), replacing
// a link that is there. The folder must exist. Initialises COM on the
// calling thread for the call's duration.
HRESULT WriteShellLink(const ShellLink& link, const std::string& path);

}  // namespace worklane
