// Stands in for the uninstaller copy: records its command line and working
// folder in C:\kytest\kyuninstall-call.txt and ends.
#include <windows.h>
#include <cstdio>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    FILE* f = fopen("C:\\kytest\\kyuninstall-call.txt", "wb");
    if (f) {
        fprintf(f, "%s\n%s\n", GetCommandLineA(), cwd);
        fclose(f);
    }
    return 0;
}
