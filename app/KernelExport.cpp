#include "app/KernelExport.h"

FARPROC KernelExport(const char* name)
{
#ifdef KY_KERNEL_WITHOUT_DLL_SEARCH_UPDATE
    // Built for the tests only: the kernel of Windows 7 without the
    // DLL-search update, which lacks the process-wide restriction.
    if (lstrcmpA(name, "SetDefaultDllDirectories") == 0)
        return nullptr;
#endif
    return GetProcAddress(GetModuleHandleA("kernel32.dll"), name);
}
