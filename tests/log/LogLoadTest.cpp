// Two processes writing one log at full speed at the same time: every line
// must reach the file whole and alone, none lost.
#include "tests/log/LogTestSupport.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace {

constexpr long kLinesEach = 10000;

// The number at the end of "<writer> <i>", or -1 for any other text.
long SequenceOf(const std::string& message, char writer)
{
    if (message.size() < 3 || message[0] != writer || message[1] != ' ')
        return -1;
    char* end = nullptr;
    long n = strtol(message.c_str() + 2, &end, 10);
    return *end == '\0' && std::to_string(n) == message.substr(2) ? n : -1;
}

TEST(ProcessLogUnderLoad, TwoWritersLoseAndMixNothing)
{
    ASSERT_FALSE(logtest::LogMutexHeld()) << "another process holds the log mutex";
    std::string dir = logtest::StageWriter("log-load", "Run.exe", true);
    std::string log = dir + "Log\\Run.log";
    logtest::Sync sync("log-load");
    auto steps = [&](const char* writer) {
        return std::string("line ready-") + writer + " signal \"" + sync.Path(writer) + "\" wait \""
            + sync.Path("go") + "\" lines " + std::to_string(kLinesEach) + " " + writer;
    };

    // Each writes a first line before the race, so that the first of them
    // has rotated and emptied the log before the other opens it.
    harness::Process a, b;
    ASSERT_TRUE(a.Start(dir + "Run.exe", steps("A")));
    ASSERT_TRUE(sync.Reached("A"));
    ASSERT_TRUE(b.Start(dir + "Run.exe", steps("B")));
    ASSERT_TRUE(sync.Reached("B"));
    sync.Release("go");
    ASSERT_TRUE(a.WaitExit(180000));
    ASSERT_TRUE(b.WaitExit(180000));
    EXPECT_EQ(0u, a.ExitCode());
    EXPECT_EQ(0u, b.ExitCode());

    std::string text = harness::ReadFile(log);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ("\r\n", text.substr(text.size() - 2)) << "the last line is not whole";
    std::vector<std::string> lines = harness::LogLines(log);
    EXPECT_EQ(static_cast<size_t>(2 * kLinesEach + 2), lines.size());

    // Every line is a header and one of the messages written, each message
    // appears once, and each writer's lines keep the order it wrote them in.
    std::vector<bool> seen[2] = {std::vector<bool>(kLinesEach), std::vector<bool>(kLinesEach)};
    long last[2] = {-1, -1};
    int broken = 0, repeated = 0, reordered = 0, switches = 0, previous = -1;
    for (const std::string& line : lines) {
        size_t header = logtest::HeaderLength(line);
        std::string message = header ? line.substr(header) : "";
        if (message == "ready-A" || message == "ready-B")
            continue;
        long seq[2] = {SequenceOf(message, 'A'), SequenceOf(message, 'B')};
        int who = seq[0] >= 0 ? 0 : seq[1] >= 0 ? 1 : -1;
        if (who < 0 || seq[who] >= kLinesEach) {
            if (++broken <= 5)
                ADD_FAILURE() << "broken line: '" << line << "'";
            continue;
        }
        if (seen[who][static_cast<size_t>(seq[who])])
            ++repeated;
        seen[who][static_cast<size_t>(seq[who])] = true;
        if (seq[who] < last[who])
            ++reordered;
        last[who] = seq[who];
        if (previous >= 0 && who != previous)
            ++switches;
        previous = who;
    }
    long missing = 0;
    for (const std::vector<bool>& s : seen)
        for (bool b : s)
            missing += b ? 0 : 1;
    EXPECT_EQ(0, broken);
    EXPECT_EQ(0, missing);
    EXPECT_EQ(0, repeated);
    EXPECT_EQ(0, reordered);
    // Otherwise the two ran one after the other and nothing was tested.
    EXPECT_GE(switches, 2) << "the writers did not overlap";
}

}  // namespace
