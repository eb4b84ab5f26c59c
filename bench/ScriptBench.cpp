// A script's cost against its length: scripts of 10, 1,000 and 10,000
// steps (folders made and registry values set, in turn) read and checked,
// then run through the progress window as the engine runs them, and a
// least-squares line through each so that a cost growing faster than
// the steps shows in its R². The folders and values go 50 to a folder or
// key: Wine looks for a name that is not there by reading its whole
// folder, so one folder of 5,000 would make the platform's own cost, not
// the engine's, grow with the steps.
//
//   ScriptBench <runs> <work folder>
#include "bench/BenchSupport.h"
#include "engine/ProgressWindow.h"
#include "engine/ScriptRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace worklane;

namespace {

// Measures how the cost of reading and of running a script grows with its steps. For each size,
// main writes a script with StepsScript; every run then clears what the last one made, times
// ReadScript, and times RunWithUndo inside the progress window. The medians of each size feed two
// least-squares lines. A script that fails its check or its run sets broken, which stops the
// measuring but not the cleanup.
constexpr const char* kValues = "Software\\KyBenchSteps";

// In main x is a number of steps and y milliseconds, so the slope is milliseconds a step and is
// printed times 1000 as microseconds.
struct Fit {
    double slope = 0, intercept = 0, r2 = 0;
};

Fit LeastSquares(const std::vector<double>& x, const std::vector<double>& y)
{
    Fit f;
    double n = static_cast<double>(x.size()), sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    // Needs at least two different x, or the divisor is zero. The sizes 10, 1000 and 10000 give 3
    // * 101000100 - 11010 * 11010 = 181780200.
    f.slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    f.intercept = (sy - f.slope * sx) / n;
    double mean = sy / n, total = 0, residual = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        double predicted = f.intercept + f.slope * x[i];
        total += (y[i] - mean) * (y[i] - mean);
        residual += (y[i] - predicted) * (y[i] - predicted);
    }
    f.r2 = total > 0 ? 1 - residual / total : 1;
    return f;
}

std::string StepsScript(const std::string& folder, int steps)
{
    std::string body = "<script product=\"Bench\">\n";
    for (int i = 0; i < steps; ++i) {
        std::string n = std::to_string(i);
        // A hundred steps share a group, half of them folders and half values, which makes the 50
        // of each. Step 250 makes the folder made\2\250, and step 251 sets the value v251 in the
        // key ending in \2.
        std::string group = std::to_string(i / 100);
        if (i % 2 == 0)
            body += "  <mkdir path=\"made\\" + group + "\\" + n + "\"/>\n";
        else
            body += "  <regset key=\"HKCU\\" + std::string(kValues) + "\\" + group + "\" name=\"v" + n +
                    "\" value=\"" + n + "\"/>\n";
    }
    body += "</script>\n";
    std::string path = folder + "\\steps" + std::to_string(steps) + ".xml";
    bench::WriteTextFile(path, body);
    return path;
}

// Empty folders below folder, and folder itself.
void RemoveFolders(const std::string& folder)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Passes over "." and "..", which would make the recursion endless. Other names with a
            // leading dot are skipped too, but the folders made here are named with digits alone.
            if (data.cFileName[0] != '.')
                RemoveFolders(folder + "\\" + data.cFileName);
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    // Comes after the children, as only an empty folder can be removed. No file is deleted on the
    // way, so a folder holding one stays.
    RemoveDirectoryA(folder.c_str());
}

// Called before every run so that each starts with nothing made; otherwise later runs would meet
// the folders and values of the first. The results are ignored because at the first call there may
// be nothing to remove. The name "made" and kValues must match what StepsScript writes.
void RemoveMade(const std::string& folder)
{
    RemoveFolders(folder + "\\made");
    RegDeleteTreeA(HKEY_CURRENT_USER, kValues);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::printf("usage: ScriptBench <runs> <work folder>\n");
        return 2;
    }
    int runs = std::max(1, std::atoi(argv[1]));
    std::string folder = argv[2];
    CreateDirectoryA(folder.c_str(), nullptr);
    HWND owner = CreateWindowExA(0, "STATIC", "Script bench", WS_POPUP | WS_VISIBLE, 100, 100, 640, 480, nullptr,
                                 nullptr, nullptr, nullptr);
    const int sizes[] = {10, 1000, 10000};
    std::vector<double> x, readMs, runMs;
    bool broken = false;
    std::printf("A script's steps (folders and registry values in turn): read and checked, and run through the\n"
                "progress window with its record of changes (the work alone, without its shortest showing),\n"
                "median of %d runs\n",
                runs);
    for (int steps : sizes) {
        std::string script = StepsScript(folder, steps);
        std::vector<double> reads, works;
        for (int i = 0; i < runs; ++i) {
            RemoveMade(folder);
            Script parsed;
            Failure failure;
            double t0 = bench::NowMs();
            bool read = ReadScript(script, parsed, failure);
            reads.push_back(bench::NowMs() - t0);
            // The step count is compared as well, so that a reading which lost steps cannot pass
            // for a fast one.
            if (!read || parsed.steps.size() != static_cast<size_t>(steps)) {
                std::printf("  the script of %d steps did not pass its check: %s\n", steps, failure.reason.c_str());
                broken = true;
                break;
            }
            ProgressWindow progress(GetModuleHandleA(nullptr), owner, parsed.product);
            double workMs = 0;
            // The clock runs inside the callback, around RunWithUndo alone, so the time the window
            // takes before and after the work stays out of workMs.
            bool ran = progress.Run([&](StepObserver& observer) {
                double start = bench::NowMs();
                RunReport report = RunWithUndo(parsed, folder + "\\bench.journal", observer);
                workMs = bench::NowMs() - start;
                // The report ends with the callback, so its text is kept here for the message
                // printed when the run fails.
                failure.reason = report.text;
                return report.outcome == RunOutcome::Done;
            });
            if (!ran) {
                std::printf("  the script of %d steps failed: %s\n", steps, failure.reason.c_str());
                broken = true;
                break;
            }
            works.push_back(workMs);
        }
        // The breaks above leave only the loop over the runs. This one leaves the loop over the
        // sizes, before medians are taken from an incomplete set.
        if (broken)
            break;
        bench::Spread r = bench::Summarize(reads), w = bench::Summarize(works);
        char label[64];
        std::snprintf(label, sizeof label, "%d steps: read and checked", steps);
        bench::PrintRow(label, r, 2, "ms");
        std::snprintf(label, sizeof label, "%d steps: run", steps);
        bench::PrintRow(label, w, 2, "ms");
        x.push_back(steps);
        readMs.push_back(r.median);
        runMs.push_back(w.median);
    }
    // Stands before the test of broken, so a failed run is cleaned up as well.
    RemoveMade(folder);
    DestroyWindow(owner);
    if (broken)
        return 1;
    // Reached only when all three sizes were measured, which the indexes 0 to 2 below rely on.
    Fit read = LeastSquares(x, readMs), run = LeastSquares(x, runMs);
    std::printf("  linear fit, read and checked: %.2f us a step + %.2f ms, R^2 %.5f\n", read.slope * 1000,
                read.intercept, read.r2);
    std::printf("  linear fit, run:              %.2f us a step + %.2f ms, R^2 %.5f\n", run.slope * 1000,
                run.intercept, run.r2);
    // These figures include the fixed cost, which weighs most on the short script: 1 ms of it adds
    // 100 us a step at 10 steps but 0.1 us at 10,000. A fall from left to right is therefore no
    // sign of a cheaper step.
    std::printf("  per step at 10 / 1,000 / 10,000 steps: read %.2f / %.2f / %.2f us, run %.2f / %.2f / %.2f us\n",
                readMs[0] * 1000 / x[0], readMs[1] * 1000 / x[1], readMs[2] * 1000 / x[2], runMs[0] * 1000 / x[0],
                runMs[1] * 1000 / x[1], runMs[2] * 1000 / x[2]);
    return 0;
}
