// The engine's copy and delete against the plain loop doing the same work
// (PlainWork), each a whole process, in the same run: a host (EngineRun)
// loads Worklane.dll, runs a one-step script and waits for its notice.
// The engine's figure is given twice: to its notice, which comes no
// earlier than the progress window's shortest showing, and to the moment
// its bar is full, which is when the work is done. Then one long run (a
// big file, then many small ones) with the window probed every 20 ms.
//
//   EngineBench <runs> <engine dll> <EngineRun exe> <PlainWork exe> <work folder>
#include "bench/BenchSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string g_engine, g_host, g_plain, g_work;

bool WriteSized(const std::string& path, size_t size, char fill)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    std::string chunk(std::min<size_t>(size, 1 << 20), fill);
    bool ok = true;
    for (size_t left = size; left && ok;) {
        DWORD n = static_cast<DWORD>(std::min(left, chunk.size()));
        DWORD written = 0;
        ok = WriteFile(h, chunk.data(), n, &written, nullptr) && written == n;
        left -= n;
    }
    CloseHandle(h);
    return ok;
}

// folders x files of size bytes each, below root.
bool MakeTree(const std::string& root, int folders, int files, size_t size)
{
    CreateDirectoryA(root.c_str(), nullptr);
    for (int f = 0; f < folders; ++f) {
        std::string folder = root + "\\d" + std::to_string(f);
        CreateDirectoryA(folder.c_str(), nullptr);
        for (int i = 0; i < files; ++i) {
            if (!WriteSized(folder + "\\f" + std::to_string(i) + ".dat", size, static_cast<char>('a' + i % 26)))
                return false;
        }
    }
    return true;
}

// Runs a program to its end; its wall time in ms, or a negative number
// when it could not start or did not end well.
double Timed(const std::string& exe, const std::string& args)
{
    PROCESS_INFORMATION pi;
    double start = bench::NowMs();
    if (!bench::StartProgram(exe, args, 0, pi))
        return -1;
    WaitForSingleObject(pi.hProcess, 600000);
    double ms = bench::NowMs() - start;
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    bench::FinishProgram(pi, 1000);
    return code == 0 ? ms : -1;
}

std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

void Remove(const std::string& path)
{
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        Timed(g_plain, "delete " + Quoted(path));
}

std::string Script(const std::string& name, const std::string& steps)
{
    std::string path = g_work + "\\" + name;
    bench::WriteTextFile(path, "<script product=\"Bench\">\n" + steps + "</script>\n");
    return path;
}

struct EngineTimes {
    double notice = -1;  // the whole process
    double full = -1;    // from the start to the full bar
};

EngineTimes RunEngine(const std::string& script, int probeMs, std::string* reportText = nullptr)
{
    std::string report = g_work + "\\report.txt";
    DeleteFileA(report.c_str());
    EngineTimes t;
    double start = bench::NowMs();
    t.notice = Timed(g_host, Quoted(g_engine) + " " + Quoted(script) + " " + std::to_string(probeMs) + " " +
                                 Quoted(report));
    std::string text = bench::ReadTextFile(report);
    // A run longer than the window's shortest showing ends right after its
    // bar is full, often before the probe sees it: then its notice is the
    // end of its work.
    double full = 0, notice = 0;
    if (bench::ValueOf(text, "full_ms", full) && full > 0)
        t.full = full - start;
    else if (bench::ValueOf(text, "notice_ms", notice) && notice > 0)
        t.full = notice - start;
    if (reportText)
        *reportText = text;
    return t;
}

struct Row {
    std::vector<double> notice, full, plain;
};

void Print(const char* label, const Row& row)
{
    bench::Spread n = bench::Summarize(row.notice), f = bench::Summarize(row.full), p = bench::Summarize(row.plain);
    std::printf("  %s\n", label);
    char note[160];
    std::snprintf(note, sizeof note, "%.2f x the plain loop (target <= 1.15 x: %s)", f.median / p.median,
                  bench::Verdict(f.median / p.median, 1.15));
    bench::PrintRow("    engine, to the work done (full bar)", f, 1, "ms", note);
    std::snprintf(note, sizeof note, "%.2f x the plain loop", n.median / p.median);
    bench::PrintRow("    engine, whole process (to its notice)", n, 1, "ms", note);
    bench::PrintRow("    plain loop, whole process", p, 1, "ms");
    if (row.full.size() != row.plain.size() || row.notice.size() != row.plain.size())
        std::printf("    (runs that ended well: engine %zu, its work timed %zu, plain loop %zu)\n", row.notice.size(),
                    row.full.size(), row.plain.size());
}

void Keep(std::vector<double>& into, double ms)
{
    if (ms >= 0)
        into.push_back(ms);
}

// A copy of source to out, engine and plain loop taking turns first.
Row CopyRow(const std::string& source, int runs)
{
    std::string script = Script("copy.xml", "  <copy from=\"" + source + "\" to=\"out\"/>\n");
    std::string out = g_work + "\\out";
    Row row;
    for (int i = 0; i < runs; ++i) {
        for (int turn = 0; turn < 2; ++turn) {
            Remove(out);
            if ((turn == 0) == (i % 2 == 0)) {
                EngineTimes t = RunEngine(script, 2);
                Keep(row.notice, t.notice);
                Keep(row.full, t.full);
            } else {
                Keep(row.plain, Timed(g_plain, "copy " + Quoted(g_work + "\\" + source) + " " + Quoted(out)));
            }
        }
    }
    Remove(out);
    return row;
}

// A delete of a fresh copy of source.
Row DeleteRow(const std::string& source, int runs)
{
    std::string script = Script("delete.xml", "  <delete path=\"out\"/>\n");
    std::string out = g_work + "\\out";
    Row row;
    for (int i = 0; i < runs; ++i) {
        for (int turn = 0; turn < 2; ++turn) {
            Remove(out);
            Timed(g_plain, "copy " + Quoted(g_work + "\\" + source) + " " + Quoted(out));
            if ((turn == 0) == (i % 2 == 0)) {
                EngineTimes t = RunEngine(script, 2);
                Keep(row.notice, t.notice);
                Keep(row.full, t.full);
            } else {
                Keep(row.plain, Timed(g_plain, "delete " + Quoted(out)));
            }
        }
    }
    Remove(out);
    return row;
}

void LongRun(size_t bigBytes, int manyFiles, size_t manySize)
{
    std::string script = Script("long.xml", "  <copy from=\"long\\f.bin\" to=\"out\\big.bin\"/>\n"
                                            "  <copy from=\"many\" to=\"out\\many\"/>\n");
    std::string out = g_work + "\\out";
    Remove(out);
    std::string report;
    EngineTimes t = RunEngine(script, 20, &report);
    Remove(out);
    double gap = 0, moves = 0, first = 0, last = 0, answer = 0, samples = 0, unanswered = 0, pos = 0, range = 0;
    bench::ValueOf(report, "longest_gap_ms", gap);
    bench::ValueOf(report, "moves", moves);
    bench::ValueOf(report, "first_move_ms", first);
    bench::ValueOf(report, "last_move_ms", last);
    bench::ValueOf(report, "longest_answer_ms", answer);
    bench::ValueOf(report, "samples", samples);
    bench::ValueOf(report, "unanswered", unanswered);
    bench::ValueOf(report, "pos_at_second_item", pos);
    bench::ValueOf(report, "range", range);
    const double item = 64 * 1024;
    double bigUnits = static_cast<double>(bigBytes) + item;
    double allUnits = bigUnits + manyFiles * (static_cast<double>(manySize) + item);
    double allBytes = static_cast<double>(bigBytes) + static_cast<double>(manyFiles) * manySize;
    std::printf("  long run: one file of %.0f MiB, then %d files of %.0f KiB; the window probed every 20 ms\n",
                bigBytes / 1048576.0, manyFiles, manySize / 1024.0);
    std::printf("    run to the full bar %.0f ms, to the notice %.0f ms\n", t.full, t.notice);
    std::printf("    the bar moved %.0f times in %.0f ms (%.1f a second); longest wait between two moves %.0f ms "
                "(target <= 250 ms: %s)\n",
                moves, last - first, moves > 1 ? (moves - 1) * 1000.0 / (last - first) : 0.0, gap,
                bench::Verdict(gap, 250));
    std::printf("    longest WM_NULL answer %.1f ms of %.0f probes, %.0f unanswered in 5 s (target <= 100 ms: %s)\n",
                answer, samples, unanswered, bench::Verdict(answer, 100));
    if (range > 0)
        std::printf("    bar when the big file was done: %.1f%% (its share of the run's units %.1f%%, of its bytes "
                    "%.1f%%)\n",
                    100.0 * pos / range, 100.0 * bigUnits / allUnits, 100.0 * bigBytes / allBytes);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::printf("usage: EngineBench <runs> <engine dll> <EngineRun exe> <PlainWork exe> <work folder>\n");
        return 2;
    }
    int runs = std::max(1, std::atoi(argv[1]));
    g_engine = argv[2];
    g_host = argv[3];
    g_plain = argv[4];
    g_work = argv[5];
    CreateDirectoryA(g_work.c_str(), nullptr);
    const size_t kBig = 20u << 20;
    const size_t kLong = 256u << 20;
    CreateDirectoryA((g_work + "\\long").c_str(), nullptr);
    if (!MakeTree(g_work + "\\small", 20, 100, 4096) || !MakeTree(g_work + "\\big", 1, 10, kBig) ||
        !MakeTree(g_work + "\\many", 100, 200, 1024) || !WriteSized(g_work + "\\long\\f.bin", kLong, 'L')) {
        std::printf("EngineBench: cannot lay out the fixtures in %s\n", g_work.c_str());
        return 1;
    }
    int manyRuns = std::max(3, runs / 2);
    std::printf("The engine's copy and delete against the plain loop, whole processes, median of %d runs (%d for "
                "20,000 files)\n",
                runs, manyRuns);
    Row one;
    std::string oneStep = Script("one.xml", "  <mkdir path=\"out\"/>\n");
    for (int i = 0; i < runs; ++i) {
        Remove(g_work + "\\out");
        EngineTimes t = RunEngine(oneStep, 2);
        Keep(one.notice, t.notice);
        Keep(one.full, t.full);
    }
    bench::Spread overhead = bench::Summarize(one.full);
    bench::PrintRow("the host and the engine around one <mkdir>", overhead, 1, "ms",
                    "to the work done: start-up, window, library, progress window");
    Print("copy 2,000 files of 4 KiB in 20 folders", CopyRow("small", runs));
    Print("copy 10 files of 20 MiB", CopyRow("big\\d0", runs));
    Print("delete the 2,000-file tree", DeleteRow("small", runs));
    Print("copy 20,000 files of 1 KiB in 100 folders", CopyRow("many", manyRuns));
    Print("delete the 20,000-file tree", DeleteRow("many", manyRuns));
    std::printf("\n");
    LongRun(kLong, 20000, 1024);
    return 0;
}
