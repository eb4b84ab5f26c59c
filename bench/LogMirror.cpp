// Started by LogBench with its marker file present: every line of the log
// then goes to the log file and to this program's console window too.
//
//   LogMirror <lines> <rounds> <result file>
//
// The first line, which opens the console, is not timed. The result file
// gets "console=1" when the console window exists, and the median, lowest
// and highest lines per second over the rounds.
#include "bench/BenchSupport.h"
#include "support/CProcessLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const int lines = std::max(1, std::atoi(argv[1])), rounds = std::max(1, std::atoi(argv[2]));
    theLog.Write("%s", "console mirror benchmark");
    const bool console = GetConsoleWindow() != nullptr;

    std::vector<double> rates;
    for (int r = 0; r < rounds; ++r) {
        double t = bench::NowMs();
        for (int i = 0; i < lines; ++i)
            theLog.Write("%s", "SetupPath = C:\\Program Files\\Corvalene\\bin");
        double ms = bench::NowMs() - t;
        rates.push_back(ms > 0 ? lines * 1000.0 / ms : 0);
    }
    bench::Spread s = bench::Summarize(rates);
    char text[160];
    std::snprintf(text, sizeof text, "console=%d\nmedian=%.1f\nlow=%.1f\nhigh=%.1f\n", console ? 1 : 0, s.median, s.low,
                  s.high);
    return bench::WriteTextFile(argv[3], text) ? 0 : 1;
}
