// A stand-in for the product as a writer of the process log: a GUI program
// that links the log and writes the lines its command line asks for, so that
// tests can run it as a real process, under any file name and in any folder.
//
//   line TEXT        one line whose message is TEXT
//   lines N PREFIX   N lines "PREFIX <i>", i counting from 0
//   long N           one line of N characters: "0123456789" repeated
//   signal PATH      creates the file PATH
//   wait PATH        waits until PATH exists (at most kWaitMs)
//   alloc N          asks operator new (the program's, from kycore) for N
//                    bytes and logs "allocated N bytes"
//
// Steps run in order. Exit code: 0 when all ran, 2 when a wait ran out,
// 3 on a command line it does not understand.
#include "framework/Memory.h"
#include "support/CProcessLog.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr DWORD kWaitMs = 60000;

bool Exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool WaitForPath(const char* path)
{
    DWORD start = GetTickCount();
    while (!Exists(path)) {
        if (GetTickCount() - start >= kWaitMs)
            return false;
        Sleep(10);
    }
    return true;
}

void CreateSignal(const char* path)
{
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
}

}  // namespace

int main(int argc, char** argv)
{
    SetOutOfMemoryReport(LogOutOfMemory);
    for (int i = 1; i < argc; ++i) {
        const char* step = argv[i];
        const char* arg = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!arg)
            return 3;
        if (!strcmp(step, "line")) {
            theLog.Write("%s", arg);
            i += 1;
        } else if (!strcmp(step, "lines") && i + 2 < argc) {
            long n = strtol(arg, nullptr, 10);
            for (long k = 0; k < n; ++k)
                theLog.Write("%s %ld", argv[i + 2], k);
            i += 2;
        } else if (!strcmp(step, "long")) {
            std::string text;
            for (long k = 0, n = strtol(arg, nullptr, 10); k < n; ++k)
                text += static_cast<char>('0' + k % 10);
            theLog.Write("%s", text.c_str());
            i += 1;
        } else if (!strcmp(step, "alloc")) {
            const unsigned long n = strtoul(arg, nullptr, 10);
            char* block = new char[n];
            block[0] = 1;
            theLog.Write("allocated %lu bytes at %p", n, static_cast<void*>(block));
            i += 1;
        } else if (!strcmp(step, "signal")) {
            CreateSignal(arg);
            i += 1;
        } else if (!strcmp(step, "wait")) {
            if (!WaitForPath(arg))
                return 2;
            i += 1;
        } else {
            return 3;
        }
    }
    return 0;
}
