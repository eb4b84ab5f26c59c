// Loads libraries by name, as a program that does not restrict its library
// search would: the control for the planted libraries. With the argument
// "restricted" it first restricts the search to the system folder, at the
// first moment a program's own code can. It imports what the setup program
// imports from the system (the window, graphics and common-controls
// libraries among them), so the platform loads for it what it loads for
// the setup program before either runs.
#include <windows.h>
#include <commctrl.h>
#include <cstring>
#include <initializer_list>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR cmdLine, int)
{
    if (std::strstr(cmdLine, "restricted"))
        SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    HWND hWnd = CreateWindowExA(0, "STATIC", "name loader", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    for (const char* name : {"version.dll", "riched32.dll", "dwmapi.dll", "uxtheme.dll"})
        LoadLibraryA(name);
    DestroyWindow(hWnd);
    return 0;
}
