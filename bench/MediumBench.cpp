// What the check of the medium costs a copy: the engine copying the same
// trees from a distribution folder with its manifest (every file read,
// hashed and written by the engine) and without one (as before), each a
// whole process through the host (EngineRun) to the full bar. The fixed
// part of a run (the host's start, its windows) drops out of the marginal
// figure: a workload and one three times larger, the difference of the
// two, with the manifest against without.
//
//   MediumBench <runs> <engine dll> <EngineRun exe> <work folder>
#include "bench/BenchSupport.h"
#include "engine/Manifest.h"
#include "engine/Sha256.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string g_engine, g_host, g_medium;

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

// name\d<f>\f<i>.dat below the medium, each of size bytes; its manifest
// lines go to lines (the same content for every file of one fill).
bool MakeTree(const std::string& name, int folders, int files, size_t size, std::string& lines)
{
    std::string root = g_medium + "\\" + name;
    CreateDirectoryA(root.c_str(), nullptr);
    for (int f = 0; f < folders; ++f) {
        std::string folder = root + "\\d" + std::to_string(f);
        CreateDirectoryA(folder.c_str(), nullptr);
        for (int i = 0; i < files; ++i) {
            char fill = static_cast<char>('a' + i % 26);
            std::string file = "\\d" + std::to_string(f) + "\\f" + std::to_string(i) + ".dat";
            if (!WriteSized(root + file, size, fill))
                return false;
            worklane::ManifestEntry entry;
            entry.name = name + file;
            entry.size = size;
            worklane::Sha256 hash;
            std::string chunk(std::min<size_t>(size, 1 << 20), fill);
            for (size_t left = size; left;) {
                size_t n = std::min(left, chunk.size());
                hash.Update(chunk.data(), n);
                left -= n;
            }
            hash.Final(entry.digest);
            lines += worklane::ManifestLine(entry) + "\n";
        }
    }
    return true;
}

void RemoveTree(const std::string& path)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path + "\\" + name);
            else
                DeleteFileA((path + "\\" + name).c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
}

// One run of the engine on a copy of source; ms from the start to the
// full bar, or negative when it did not end well.
double RunCopy(const std::string& source)
{
    std::string out = g_medium + "\\out";
    RemoveTree(out);
    std::string script = g_medium + "\\copy.xml";
    bench::WriteTextFile(script, "<script product=\"Bench\">\n  <copy from=\"" + source + "\" to=\"out\"/>\n</script>\n");
    std::string report = g_medium + "\\report.txt";
    DeleteFileA(report.c_str());
    PROCESS_INFORMATION pi;
    double start = bench::NowMs();
    if (!bench::StartProgram(g_host, "\"" + g_engine + "\" \"" + script + "\" 2 \"" + report + "\"", 0, pi))
        return -1;
    WaitForSingleObject(pi.hProcess, 600000);
    double end = bench::NowMs();
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    bench::FinishProgram(pi, 1000);
    RemoveTree(out);
    if (code != 0)
        return -1;
    std::string text = bench::ReadTextFile(report);
    double full = 0, notice = 0;
    if (bench::ValueOf(text, "full_ms", full) && full > 0)
        return full - start;
    if (bench::ValueOf(text, "notice_ms", notice) && notice > 0)
        return notice - start;
    return end - start;
}

struct Pair {
    const char* label;
    const char* one;    // the workload
    const char* three;  // three times as much
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::printf("usage: MediumBench <runs> <engine dll> <EngineRun exe> <work folder>\n");
        return 2;
    }
    int runs = std::max(1, std::atoi(argv[1]));
    g_engine = argv[2];
    g_host = argv[3];
    g_medium = std::string(argv[4]) + "\\medium";
    CreateDirectoryA(argv[4], nullptr);
    RemoveTree(g_medium);
    CreateDirectoryA(g_medium.c_str(), nullptr);
    std::string lines = "# MediumBench\n";
    if (!MakeTree("small", 20, 100, 4096, lines) || !MakeTree("small3", 60, 100, 4096, lines) ||
        !MakeTree("big", 1, 4, 16u << 20, lines) || !MakeTree("big3", 1, 12, 16u << 20, lines)) {
        std::printf("MediumBench: cannot lay out the fixtures in %s\n", g_medium.c_str());
        return 1;
    }
    const std::string manifest = g_medium + "\\" + worklane::kManifestName;
    const std::string aside = manifest + ".off";
    bench::WriteTextFile(aside, lines);

    std::printf("The medium's check: the engine's copy from a folder with its manifest against the same without, "
                "to the full bar, median of %d runs\n",
                runs);
    const Pair pairs[] = {
        {"2,000 files of 4 KiB, and 6,000", "small", "small3"},
        {"4 files of 16 MiB, and 12", "big", "big3"},
    };
    for (const Pair& pair : pairs) {
        std::vector<double> times[2][2];  // [with manifest][three times]
        for (int i = 0; i < runs; ++i) {
            for (int turn = 0; turn < 4; ++turn) {
                int order = (turn + i) % 4;
                bool with = order / 2 == 1;
                bool three = order % 2 == 1;
                if (with)
                    MoveFileA(aside.c_str(), manifest.c_str());
                double ms = RunCopy(three ? pair.three : pair.one);
                if (with)
                    MoveFileA(manifest.c_str(), aside.c_str());
                if (ms >= 0)
                    times[with][three].push_back(ms);
            }
        }
        bench::Spread s[2][2];
        for (int w = 0; w < 2; ++w)
            for (int t = 0; t < 2; ++t)
                s[w][t] = bench::Summarize(times[w][t]);
        std::printf("  copy %s\n", pair.label);
        bench::PrintRow("    without a manifest, the workload", s[0][0], 1, "ms");
        bench::PrintRow("    without a manifest, three times it", s[0][1], 1, "ms");
        bench::PrintRow("    with the manifest, the workload", s[1][0], 1, "ms");
        bench::PrintRow("    with the manifest, three times it", s[1][1], 1, "ms");
        double without = s[0][1].median - s[0][0].median;
        double with = s[1][1].median - s[1][0].median;
        std::printf("    marginal (three times less once): %.1f ms without, %.1f ms with: %.2f x (target <= 1.10 x: "
                    "%s)\n",
                    without, with, without > 0 ? with / without : 0.0,
                    without > 0 ? bench::Verdict(with / without, 1.10) : "not measured");
        for (int w = 0; w < 2; ++w)
            for (int t = 0; t < 2; ++t)
                if (times[w][t].size() != static_cast<size_t>(runs))
                    std::printf("    (runs that ended well, %s manifest, %s: %zu of %d)\n", w ? "with" : "without",
                                t ? "three times" : "the workload", times[w][t].size(), runs);
    }
    RemoveTree(g_medium);
    return 0;
}
