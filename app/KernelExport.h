#pragma once
#include <windows.h>

// One of the kernel's calls by name, looked up at run time; null when the
// system lacks it.
FARPROC KernelExport(const char* name);
