/*
 * Times work with the performance counter, reduces repeated samples to a median with its extremes,
 * and prints them as rows. Programs are driven through a pair of calls: StartProgram fills the
 * handle structure, and FinishProgram waits, ends a process that overruns and clears the handles.
 * Report files are read whole and then searched by key with ValueOf. The one state kept between
 * calls is the clock's tick rate.
 */
#include "bench/BenchSupport.h"

#include <tlhelp32.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace bench {

double NowMs()
{
    // Ticks per millisecond, queried once at the first call: a 10,000,000 Hz counter gives 10,000,
    // so 25,000 ticks read as 2.5 ms.
    static const double s_perMs = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / s_perMs;
}

Spread Summarize(std::vector<double> values)
{
    Spread s;
    s.count = values.size();
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    size_t mid = values.size() / 2;
    // An even count has two middle values: for 1, 2, 4, 9 mid is 2 and the median is (2 + 4) / 2 =
    // 3.
    s.median = values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
    s.low = values.front();
    s.high = values.back();
    return s;
}

void PrintRow(const char* label, const Spread& s, int decimals, const char* unit, const std::string& note)
{
    std::printf("  %-44s %10.*f %-6s (%.*f - %.*f)%s%s\n", label, decimals, s.median, unit, decimals, s.low, decimals,
                s.high, note.empty() ? "" : "  ", note.c_str());
}

const char* Verdict(double figure, double bound)
{
    return figure <= bound ? "met" : "NOT met";
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void EndChildrenOf(DWORD pid)
{
    DWORD desktopPid = 0;
    GetWindowThreadProcessId(GetDesktopWindow(), &desktopPid);
    std::vector<DWORD> children;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32 pe;
    pe.dwSize = sizeof pe;
    for (BOOL more = Process32First(snap, &pe); more; more = Process32Next(snap, &pe)) {
        // A process keeps the parent id it was created with, so direct children are found even
        // after pid has ended. The calling program is left out, in case pid is its own parent.
        if (pe.th32ParentProcessID == pid && pe.th32ProcessID != pid && pe.th32ProcessID != desktopPid &&
            pe.th32ProcessID != GetCurrentProcessId())
            children.push_back(pe.th32ProcessID);
    }
    CloseHandle(snap);
    for (DWORD child : children) {
        HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, child);
        if (!h)
            continue;
        TerminateProcess(h, 0);
        WaitForSingleObject(h, 3000);
        CloseHandle(h);
    }
}

bool StartProgram(const std::string& exe, const std::string& args, DWORD flags, PROCESS_INFORMATION& pi)
{
    std::string cmd = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    std::string dir = FolderOf(exe);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    // Zeroed before the attempt, so that after a failed start FinishProgram finds a null process
    // handle and returns at once.
    std::memset(&pi, 0, sizeof pi);
    return CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                          dir.empty() ? nullptr : dir.c_str(), &si, &pi) != FALSE;
}

void FinishProgram(PROCESS_INFORMATION& pi, DWORD timeoutMs)
{
    if (!pi.hProcess)
        return;
    if (WaitForSingleObject(pi.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 3000);
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    pi.hProcess = nullptr;
    pi.hThread = nullptr;
}

std::string ReadTextFile(const std::string& path)
{
    std::string text;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return text;
    char buf[4096];
    DWORD got = 0;
    // A successful read of zero bytes marks the end of the file; an error also stops the loop, and
    // what was read so far is returned.
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got)
        text.append(buf, got);
    CloseHandle(h);
    return text;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == text.size();
}

bool ValueOf(const std::string& text, const char* key, double& value)
{
    std::string needle = std::string(key) + "=";
    size_t at = 0;
    while ((at = text.find(needle, at)) != std::string::npos) {
        // A hit counts only at the start of a line: a search for "pos" passes over the one inside
        // "xpos=3".
        if (at == 0 || text[at - 1] == '\n')
            return std::sscanf(text.c_str() + at + needle.size(), "%lf", &value) == 1;
        at += needle.size();
    }
    return false;
}

}  // namespace bench
