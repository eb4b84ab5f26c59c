// The program's heap: the global operator new and delete of every part of
// the program built with the framework come from framework/Memory.cpp.
#pragma once
#include <cstddef>

// What running out of memory means for the program: the report set below
// is told how many bytes were asked for, then the process ends with the
// system's out-of-memory code (STATUS_NO_MEMORY). The allocation functions
// end here, and so does any code that cannot go on without the memory it
// asked for.
[[noreturn]] void EndOutOfMemory(size_t bytes);

// The report EndOutOfMemory makes before the process ends; the program sets
// it as it starts (the setup program writes a line to its process log).
// Without one, the process ends without a word. The report must not
// allocate.
using OutOfMemoryReport = void (*)(size_t bytes);
void SetOutOfMemoryReport(OutOfMemoryReport report);
