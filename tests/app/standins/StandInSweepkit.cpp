// A self-removal library that only records the command-line text rundll32
// hands its entry, in C:\kytest\sweepkit-call.txt.
#include <windows.h>
#include <cstdio>

extern "C" void __stdcall Sweepkit(HWND, HINSTANCE, LPSTR lpszCmdLine, int)
{
    FILE* f = fopen("C:\\kytest\\sweepkit-call.txt", "w");
    if (!f)
        return;
    fputs(lpszCmdLine ? lpszCmdLine : "(null)", f);
    fclose(f);
}
