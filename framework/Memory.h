// The program's heap: the global operator new and delete of every part of
// the program built with the framework come from framework/Memory.cpp.
#pragma once
#include <cstddef>

// What running out of memory means for the program: one line in the
// process log, then the process ends with the system's out-of-memory code
// (STATUS_NO_MEMORY). The allocation functions end here, and so does any
// code that cannot go on without the memory it asked for.
[[noreturn]] void EndOutOfMemory(size_t bytes);
