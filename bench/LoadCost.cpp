// The cost of the libraries the setup program imports and the trivial
// dialog program does not: in this fresh process the trivial program's own
// imports are loaded first, untimed, then each further library in turn,
// timed. A library that another one already brought in costs next to
// nothing, so the order is the setup program's import order.
//
//   LoadCost <result file> <library>... -- <library>...
//
// The result file gets one "name=milliseconds" line per timed library.
#include <windows.h>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    std::string text;
    bool timed = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            timed = true;
            continue;
        }
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        HMODULE h = LoadLibraryA(argv[i]);
        QueryPerformanceCounter(&b);
        if (!timed)
            continue;
        char line[128];
        std::snprintf(line, sizeof line, "%s=%.4f\n", h ? argv[i] : "missing",
                      static_cast<double>(b.QuadPart - a.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart));
        text += line;
    }
    HANDLE f = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    BOOL ok = WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
    return ok ? 0 : 1;
}
