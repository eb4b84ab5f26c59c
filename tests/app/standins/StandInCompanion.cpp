// A library an engine ships beside itself and imports.
#include <windows.h>

extern "C" __declspec(dllexport) int __cdecl CompanionMode()
{
    return 1;
}
