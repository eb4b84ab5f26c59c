// A stand-in for the setup program: a real executable that stays running
// for as many milliseconds as its command line says, then ends.
#include <windows.h>
#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int)
{
    Sleep(static_cast<DWORD>(std::atoi(commandLine)));
    return 0;
}
