// The global allocation functions, in place of the C++ runtime's: theirs
// throw std::bad_alloc and bring the runtime's exception machinery with
// them, while the program is built without exceptions. Every block comes
// from the C runtime's heap.
//
// An allocation never returns null: a caller has nothing to unwind to and
// could only go on with a null where an object should be. Running out of
// memory ends the program instead (EndOutOfMemory). The few requests whose
// size comes from outside the program (the pixels and the outline of a skin
// bitmap, a long path) use CPlainArray, which reports failure, and fall back
// to a plainer behaviour.
#include "framework/Memory.h"

#include <windows.h>
#include <cstdlib>

namespace {

OutOfMemoryReport g_outOfMemoryReport = nullptr;

}  // namespace

void SetOutOfMemoryReport(OutOfMemoryReport report)
{
    g_outOfMemoryReport = report;
}

void EndOutOfMemory(size_t bytes)
{
    if (g_outOfMemoryReport)
        g_outOfMemoryReport(bytes);
    ExitProcess(static_cast<UINT>(STATUS_NO_MEMORY));
}

namespace {

void* Allocate(size_t bytes)
{
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p)
        EndOutOfMemory(bytes);
    return p;
}

}  // namespace

void* operator new(size_t bytes)
{
    return Allocate(bytes);
}

void* operator new[](size_t bytes)
{
    return Allocate(bytes);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
