// Where the setup program's libraries come from. The program usually sits
// in a downloads folder among other files, so no library is ever loaded
// from there by name: system libraries come from the system folder, and
// the task engine by its full path.
//
// Windows 8 and later, and Windows 7 with the DLL-search update, restrict
// the search for the whole process (SetDefaultDllDirectories). Without the
// update that call does not exist; the program then takes the older safe
// form: the current folder out of the search (SetDllDirectoryA("")), the
// safe search mode where the system has it, and every system library
// loaded by its full path. Both calls are looked up at run time, so that
// a system lacking them still loads the program.
#pragma once
#include <windows.h>

// Finds one of the kernel's DLL-search calls by name; null when the
// system lacks it.
using KernelLookup = FARPROC (*)(const char* name);

// Sets up the search once, before the first library is bound by name.
void RestrictLibrarySearch(KernelLookup lookup);

// A system library (a file name such as "RICHED32.DLL"), from the system
// folder only, whichever form the search takes.
HMODULE LoadSystemLibrary(const char* name);

// A library by its full path, its own folder searched for the libraries
// it imports before the system folder (an engine may ship with companion
// libraries). Null when it cannot be loaded.
HMODULE LoadLibraryWithItsFolder(const char* path);
