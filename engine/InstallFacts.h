// What a script can write about the installation itself into the
// installed-programs entry, filled in by the engine: the date of the run
// ({installdate} in a value) and the size of what lies in the install
// folder ({installsize} as a number's value, in KiB).
#pragma once
#include <windows.h>

#include <string>

namespace worklane {

// "20270105".
std::string DateStamp(const SYSTEMTIME& day);

// The KiB that hold bytes, rounded up; at most 4294967295.
DWORD KiBRoundedUp(ULONGLONG bytes);

// A name a run gives what it sets aside while it works ("~wl...tmp"):
// not part of the installation.
bool IsAsideName(const std::string& name);

// The bytes of every file below folder, what a run has set aside left out.
ULONGLONG InstalledBytes(const std::string& folder);

}  // namespace worklane
