// The process log's cost per line against the file operations it cannot do
// without: the move to the end of the file and the three writes (header,
// message, line end), done here on a handle of our own to the same file with
// the same pieces. Between the two, the log's two costly extras are timed
// on their own: the bare writes with the mutex the processes writing the
// file share, and the marker test (a file search for <name>_SC, which the
// log makes on every line) alone. Then the lines per second of a program
// whose marker is present, so that each line also goes to its console
// window.
//
//   LogBench <lines> <rounds> <mirror exe>
//
// Runs from a folder with a Log subfolder (the log writes nothing without
// one). The mirror program is started with its marker and log file in
// place, detached from any console, and reports into a file.
#include "bench/BenchSupport.h"
#include "support/CProcessLog.h"
#include "support/LogLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr const char* kMessage = "SetupPath = C:\\Program Files\\Corvalene\\bin";
constexpr DWORD kMirrorTimeoutMs = 120000;

void WriteAll(HANDLE h, const char* text)
{
    DWORD written = 0;
    WriteFile(h, text, static_cast<DWORD>(lstrlenA(text)), &written, nullptr);
}

enum class Variant { Bare, Mutex, Marker, Log };

void WriteLine(HANDLE hFile, const char* header)
{
    SetFilePointer(hFile, 0, nullptr, FILE_END);
    WriteAll(hFile, header);
    WriteAll(hFile, kMessage);
    WriteAll(hFile, "\r\n");
}

// Microseconds per line for lines lines of one variant. markerSeen counts
// marker tests that found a marker: there must be none, or the log mirrors
// to a console and the figures are not the file's.
double PerLine(Variant v, int lines, HANDLE hFile, HANDLE hMutex, const char* header, int& markerSeen)
{
    double t = bench::NowMs();
    for (int i = 0; i < lines; ++i) {
        switch (v) {
        case Variant::Bare:
            WriteLine(hFile, header);
            break;
        case Variant::Mutex: {
            DWORD owned = WaitForSingleObject(hMutex, 2000);
            WriteLine(hFile, header);
            if (owned == WAIT_OBJECT_0 || owned == WAIT_ABANDONED)
                ReleaseMutex(hMutex);
            break;
        }
        case Variant::Marker:
            markerSeen += theLog.MarkerPresent();
            break;
        case Variant::Log:
            theLog.Write("%s", kMessage);
            break;
        }
    }
    return (bench::NowMs() - t) * 1000.0 / lines;
}

// The mirror program's lines per second, or false when it did not report.
bool MirrorRate(const std::string& exe, int lines, int rounds, std::string& report)
{
    const std::string dir = bench::FolderOf(exe);
    const std::string marker = dir + "LogMirror_SC";
    const std::string log = dir + "Log\\LogMirror.log";
    const std::string out = dir + "mirror.txt";
    DeleteFileA(out.c_str());
    // The log mutex exists already (this process created it), so the mirror
    // program appends to its log file instead of creating it.
    bench::WriteTextFile(marker, "");
    bench::WriteTextFile(log, "");
    PROCESS_INFORMATION pi;
    bool started = bench::StartProgram(
        exe, std::to_string(lines) + " " + std::to_string(rounds) + " \"" + out + "\"", DETACHED_PROCESS, pi);
    if (started)
        bench::FinishProgram(pi, kMirrorTimeoutMs);
    DeleteFileA(marker.c_str());
    DeleteFileA(log.c_str());
    report = bench::ReadTextFile(out);
    return started && !report.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::printf("usage: LogBench <lines> <rounds> <mirror exe>\n");
        return 2;
    }
    const int lines = std::max(1, std::atoi(argv[1])), rounds = std::max(1, std::atoi(argv[2]));

    // The first line opens the log: this process is the first, so it
    // creates the mutex and empties the file.
    theLog.Write("%s", "log benchmark");
    HANDLE hFile = CreateFileA(theLog.LogPath(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE hMutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, CProcessLog::kMutexName);
    if (hFile == INVALID_HANDLE_VALUE || !hMutex) {
        std::printf("Logging: no log file at %s (a Log folder next to the program is needed)\n", theLog.LogPath());
        return 1;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    char header[loglayout::kHeaderSize];
    loglayout::FormatHeader(header, sizeof header, GetTickCount(), 0, now);

    const Variant order[] = {Variant::Bare, Variant::Mutex, Variant::Marker, Variant::Log};
    std::vector<double> us[4], ratio, ratioNoMarker;
    int markerSeen = 0;
    for (int r = 0; r <= rounds; ++r) {
        double t[4];
        for (int i = 0; i < 4; ++i)
            t[i] = PerLine(order[i], lines, hFile, hMutex, header, markerSeen);
        // The first round only warms the caches.
        if (r == 0)
            continue;
        for (int i = 0; i < 4; ++i)
            us[i].push_back(t[i]);
        ratio.push_back(t[3] / t[0]);
        ratioNoMarker.push_back((t[3] - t[2]) / t[0]);
    }
    CloseHandle(hMutex);
    CloseHandle(hFile);

    std::printf("Logging: one line to the same file (%d rounds of %d lines, median (min - max))\n", rounds, lines);
    if (markerSeen)
        std::printf("  NOTE: the marker %s was present; these lines went to a console too\n", theLog.MarkerPath());
    bench::PrintRow("bare: seek to end + 3 WriteFile", bench::Summarize(us[0]), 2, "us");
    bench::PrintRow("bare, inside the log's mutex", bench::Summarize(us[1]), 2, "us");
    bench::PrintRow("the marker test alone (file attributes)", bench::Summarize(us[2]), 2, "us");
    bench::Spread log = bench::Summarize(us[3]);
    bench::PrintRow("theLog.Write", log, 2, "us");
    bench::Spread rs = bench::Summarize(ratio);
    bench::PrintRow("theLog.Write / bare, marker test included", rs, 2, "x",
                    std::string("target <= 1.5: ") + bench::Verdict(rs.median, 1.5));
    bench::PrintRow("theLog.Write less the marker test / bare", bench::Summarize(ratioNoMarker), 2, "x");
    std::printf("  %-44s %10.0f lines/s\n", "theLog.Write to the file alone", log.median > 0 ? 1e6 / log.median : 0);

    int mirrorLines = lines / 4 > 0 ? lines / 4 : 1;
    std::string report;
    if (MirrorRate(argv[3], mirrorLines, rounds, report)) {
        double console = 0, median = 0, low = 0, high = 0;
        bench::ValueOf(report, "console", console);
        bench::ValueOf(report, "median", median);
        bench::ValueOf(report, "low", low);
        bench::ValueOf(report, "high", high);
        bench::Spread m;
        m.median = median;
        m.low = low;
        m.high = high;
        std::printf("  console window %s; %d rounds of %d lines\n", console > 0 ? "open" : "NOT open", rounds,
                    mirrorLines);
        bench::PrintRow("theLog.Write with the console mirror on", m, 0, "lines/s");
    } else {
        std::printf("  the console mirror program did not report\n");
    }
    return 0;
}
