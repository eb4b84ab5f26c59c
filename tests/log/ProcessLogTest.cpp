// The process log as real processes see it: the writer program is staged
// under a product-like name, run, stepped through signal files, and its log
// files, tick columns and console mirror are checked from outside.
#include "tests/log/LogTestSupport.h"

#include <gtest/gtest.h>

namespace {

using harness::FileExists;
using harness::LogLines;
using harness::LogMessages;
using harness::Process;
using harness::ReadFile;
using logtest::ConsoleRows;
using logtest::ConsoleTitle;
using logtest::HeaderLength;
using logtest::Sync;
using logtest::TicksWithin;

constexpr DWORD kExitMs = 20000;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// " signal <flag> wait <flag>": the writer reports a step done, then holds.
std::string Hold(const Sync& sync, const std::string& reached, const std::string& release)
{
    return " signal " + Quoted(sync.Path(reached)) + " wait " + Quoted(sync.Path(release));
}

// The messages of console rows, each row checked to start with a header.
std::vector<std::string> MirroredMessages(DWORD pid)
{
    std::vector<std::string> messages;
    for (const std::string& row : ConsoleRows(pid)) {
        size_t header = HeaderLength(row);
        messages.push_back(header ? row.substr(header) : "no header: " + row);
    }
    return messages;
}

using Messages = std::vector<std::string>;

class ProcessLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first process to open the log is told apart by the mutex: a
        // writer left over from elsewhere would change what is tested here.
        ASSERT_FALSE(logtest::LogMutexHeld()) << "another process holds the log mutex";
    }
};

// The first process copies Run.log~ over Run.log~~ and Run.log over
// Run.log~, then starts Run.log empty; a copy without a source does nothing.
TEST_F(ProcessLog, FirstProcessRotatesAndEmpties)
{
    struct Case {
        const char *log, *first, *second;            // before the run; null: absent
        const char *firstAfter, *secondAfter;        // after it
    };
    const Case cases[] = {
        {"old log\r\n", "old first\r\n", "old second\r\n", "old log\r\n", "old first\r\n"},
        {"old log\r\n", nullptr, nullptr, "old log\r\n", nullptr},
        {nullptr, "old first\r\n", nullptr, "old first\r\n", "old first\r\n"},
        {nullptr, nullptr, "old second\r\n", nullptr, "old second\r\n"},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++));
        std::string dir = logtest::StageWriter("log-rotate", "Run.exe", true);
        std::string log = dir + "Log\\Run.log";
        const std::pair<const char*, std::string> before[] = {
            {c.log, log}, {c.first, log + "~"}, {c.second, log + "~~"}};
        for (const auto& [text, path] : before)
            if (text)
                harness::WriteFile(path, text);

        Process writer;
        DWORD from = GetTickCount();
        ASSERT_TRUE(writer.Start(dir + "Run.exe", "line alpha line beta"));
        ASSERT_TRUE(writer.WaitExit(kExitMs));
        DWORD to = GetTickCount();
        EXPECT_EQ(0u, writer.ExitCode());

        EXPECT_EQ(c.firstAfter != nullptr, FileExists(log + "~"));
        EXPECT_EQ(c.firstAfter ? c.firstAfter : "", ReadFile(log + "~"));
        EXPECT_EQ(c.secondAfter != nullptr, FileExists(log + "~~"));
        EXPECT_EQ(c.secondAfter ? c.secondAfter : "", ReadFile(log + "~~"));

        EXPECT_EQ((Messages{"alpha", "beta"}), LogMessages(log));
        for (const std::string& line : LogLines(log)) {
            // The first process has no tick base: the column is the raw count.
            DWORD ticks = 0;
            EXPECT_NE(0u, HeaderLength(line, &ticks)) << line;
            EXPECT_TRUE(TicksWithin(ticks, from, to)) << line << " (ticks " << from << " to " << to << ")";
        }
    }
}

// A process that starts while another holds the log appends to the same file,
// rotates nothing, and takes the file's first four bytes as its tick base.
TEST_F(ProcessLog, SecondProcessAppendsWithTheFilesTickBase)
{
    std::string dir = logtest::StageWriter("log-second", "Run.exe", true);
    std::string log = dir + "Log\\Run.log";
    harness::WriteFile(log, "old log\r\n");
    harness::WriteFile(log + "~", "old first\r\n");
    Sync sync("log-second");

    Process first;
    ASSERT_TRUE(first.Start(dir + "Run.exe", "line first" + Hold(sync, "first-wrote", "first-go") + " line last"));
    ASSERT_TRUE(sync.Reached("first-wrote"));
    ASSERT_TRUE(logtest::LogMutexHeld());
    ASSERT_EQ("old log\r\n", ReadFile(log + "~"));
    ASSERT_EQ("old first\r\n", ReadFile(log + "~~"));

    Process second;
    DWORD from = GetTickCount();
    ASSERT_TRUE(second.Start(dir + "Run.exe", "line second-1 line second-2"));
    ASSERT_TRUE(second.WaitExit(kExitMs));
    DWORD to = GetTickCount();
    EXPECT_EQ(0u, second.ExitCode());

    EXPECT_EQ("old log\r\n", ReadFile(log + "~"));
    EXPECT_EQ("old first\r\n", ReadFile(log + "~~"));
    std::string text = ReadFile(log);
    ASSERT_GE(text.size(), 4u);
    DWORD base = static_cast<BYTE>(text[0]) | static_cast<BYTE>(text[1]) << 8 | static_cast<BYTE>(text[2]) << 16
        | static_cast<DWORD>(static_cast<BYTE>(text[3])) << 24;
    std::vector<std::string> lines = LogLines(log);
    ASSERT_EQ(3u, lines.size()) << text;
    for (size_t i = 1; i < 3; ++i) {
        DWORD ticks = 0;
        EXPECT_NE(0u, HeaderLength(lines[i], &ticks)) << lines[i];
        EXPECT_TRUE(TicksWithin(ticks, from - base, to - base))
            << lines[i] << " (base " << base << ", ticks " << from << " to " << to << ")";
    }

    from = GetTickCount();
    sync.Release("first-go");
    ASSERT_TRUE(first.WaitExit(kExitMs));
    to = GetTickCount();
    EXPECT_EQ(0u, first.ExitCode());
    EXPECT_EQ((Messages{"first", "second-1", "second-2", "last"}), LogMessages(log));
    DWORD ticks = 0;
    lines = LogLines(log);
    ASSERT_EQ(4u, lines.size());
    EXPECT_NE(0u, HeaderLength(lines[3], &ticks));
    EXPECT_TRUE(TicksWithin(ticks, from, to)) << lines[3];
}

// A later process of another name finds no log file of its own: it writes
// nothing to disk and creates nothing.
TEST_F(ProcessLog, LaterProcessNeverCreatesItsLog)
{
    std::string dir = logtest::StageWriter("log-later", "Run.exe", true);
    CopyFileA((dir + "Run.exe").c_str(), (dir + "Other.exe").c_str(), FALSE);
    harness::WriteFile(dir + "Log\\Other.log~", "other first\r\n");
    Sync sync("log-later");

    Process first;
    ASSERT_TRUE(first.Start(dir + "Run.exe", "line first" + Hold(sync, "first-wrote", "first-go")));
    ASSERT_TRUE(sync.Reached("first-wrote"));
    Process other;
    ASSERT_TRUE(other.Start(dir + "Other.exe", "line other"));
    ASSERT_TRUE(other.WaitExit(kExitMs));
    EXPECT_EQ(0u, other.ExitCode());
    sync.Release("first-go");
    ASSERT_TRUE(first.WaitExit(kExitMs));

    EXPECT_EQ((std::vector<std::string>{"Other.log~", "Run.log"}), logtest::ListTree(dir + "Log\\"));
    EXPECT_EQ("other first\r\n", ReadFile(dir + "Log\\Other.log~"));
    EXPECT_EQ((Messages{"first"}), LogMessages(dir + "Log\\Run.log"));
}

// The console follows the marker line by line: the line that first sees it
// opens the console and is mirrored; the line that first misses it closes
// the console. A second marker opens a fresh console that mirrors again.
TEST_F(ProcessLog, MarkerTogglesTheConsoleOnTheNextLine)
{
    std::string dir = logtest::StageWriter("log-marker", "Run.exe", true);
    std::string marker = dir + "Run_SC", title = ConsoleTitle(dir + "Log\\Run.log");
    Sync sync("log-marker");
    Process writer;
    ASSERT_TRUE(writer.Start(dir + "Run.exe",
                             "line one" + Hold(sync, "1", "go1") + " line two" + Hold(sync, "2", "go2")
                                 + " line three" + Hold(sync, "3", "go3") + " line four" + Hold(sync, "4", "go4")
                                 + " line five" + Hold(sync, "5", "go5")));

    ASSERT_TRUE(sync.Reached("1"));
    EXPECT_FALSE(logtest::HasConsole(writer.Pid()));

    harness::WriteFile(marker, "");
    sync.Release("go1");
    ASSERT_TRUE(sync.Reached("2"));
    EXPECT_TRUE(logtest::WaitConsoleShown(title)) << title;
    EXPECT_EQ((Messages{"two"}), MirroredMessages(writer.Pid()));

    sync.Release("go2");
    ASSERT_TRUE(sync.Reached("3"));
    EXPECT_TRUE(logtest::ConsoleWindow(title));
    EXPECT_EQ((Messages{"two", "three"}), MirroredMessages(writer.Pid()));

    DeleteFileA(marker.c_str());
    sync.Release("go3");
    ASSERT_TRUE(sync.Reached("4"));
    EXPECT_TRUE(logtest::WaitConsoleGone(title));
    EXPECT_FALSE(logtest::HasConsole(writer.Pid()));

    // A folder is a marker as well as a file.
    CreateDirectoryA(marker.c_str(), nullptr);
    sync.Release("go4");
    ASSERT_TRUE(sync.Reached("5"));
    EXPECT_TRUE(logtest::WaitConsoleShown(title)) << title;
    EXPECT_EQ((Messages{"five"}), MirroredMessages(writer.Pid()));

    sync.Release("go5");
    ASSERT_TRUE(writer.WaitExit(kExitMs));
    EXPECT_EQ(0u, writer.ExitCode());
    EXPECT_TRUE(logtest::WaitConsoleGone(title));
    EXPECT_EQ((Messages{"one", "two", "three", "four", "five"}), LogMessages(dir + "Log\\Run.log"));
}

// A marker that lies there at start-up opens the console with the first
// line, not before.
TEST_F(ProcessLog, MarkerAtStartOpensTheConsoleWithTheFirstLine)
{
    std::string dir = logtest::StageWriter("log-startmarker", "Run.exe", true);
    harness::WriteFile(dir + "Run_SC", "");
    std::string title = ConsoleTitle(dir + "Log\\Run.log");
    Sync sync("log-startmarker");
    Process writer;
    ASSERT_TRUE(writer.Start(dir + "Run.exe",
                             Hold(sync, "started", "go") + " line one" + Hold(sync, "wrote", "end")));

    ASSERT_TRUE(sync.Reached("started"));
    EXPECT_FALSE(logtest::HasConsole(writer.Pid()));
    sync.Release("go");
    ASSERT_TRUE(sync.Reached("wrote"));
    EXPECT_TRUE(logtest::WaitConsoleShown(title)) << title;
    EXPECT_EQ((Messages{"one"}), MirroredMessages(writer.Pid()));
    sync.Release("end");
    ASSERT_TRUE(writer.WaitExit(kExitMs));
    EXPECT_EQ(0u, writer.ExitCode());
}

// Run.setup.exe: only the text after the last dot is replaced, for the log
// (Log\Run.setup.log) and for the marker (Run.setup_SC, not Run_SC).
TEST_F(ProcessLog, ProgramWithTwoDotsNamesLogAndMarker)
{
    std::string dir = logtest::StageWriter("log-setupname", "Run.setup.exe", true);
    std::string log = dir + "Log\\Run.setup.log", title = ConsoleTitle(log);
    harness::WriteFile(dir + "Run_SC", "");
    Sync sync("log-setupname");
    Process writer;
    ASSERT_TRUE(writer.Start(dir + "Run.setup.exe",
                             "line one" + Hold(sync, "1", "go1") + " line two" + Hold(sync, "2", "go2")));

    ASSERT_TRUE(sync.Reached("1"));
    EXPECT_EQ((Messages{"one"}), LogMessages(log));
    EXPECT_FALSE(logtest::HasConsole(writer.Pid()));

    harness::WriteFile(dir + "Run.setup_SC", "");
    sync.Release("go1");
    ASSERT_TRUE(sync.Reached("2"));
    EXPECT_TRUE(logtest::WaitConsoleShown(title)) << title;
    EXPECT_EQ((Messages{"two"}), MirroredMessages(writer.Pid()));
    sync.Release("go2");
    ASSERT_TRUE(writer.WaitExit(kExitMs));
    EXPECT_EQ(0u, writer.ExitCode());
    EXPECT_EQ((std::vector<std::string>{"Run.setup.log"}), logtest::ListTree(dir + "Log\\"));
    EXPECT_EQ((Messages{"one", "two"}), LogMessages(log));
}

// A message is cut after 1,023 characters; the line still ends in CR LF.
TEST_F(ProcessLog, LongMessageIsCutAt1023)
{
    std::string dir = logtest::StageWriter("log-long", "Run.exe", true);
    const int lengths[] = {1022, 1023, 1024, 2000, 60000};
    std::string args;
    for (int n : lengths)
        args += "long " + std::to_string(n) + " ";
    Process writer;
    ASSERT_TRUE(writer.Start(dir + "Run.exe", args + "line after"));
    ASSERT_TRUE(writer.WaitExit(kExitMs));
    EXPECT_EQ(0u, writer.ExitCode());

    std::string text = ReadFile(dir + "Log\\Run.log");
    size_t pos = 0;
    for (int n : lengths) {
        SCOPED_TRACE("message of " + std::to_string(n));
        std::string expected;
        for (int k = 0; k < n && k < 1023; ++k)
            expected += static_cast<char>('0' + k % 10);
        size_t header = HeaderLength(text.substr(pos, 64));
        ASSERT_NE(0u, header) << text.substr(pos, 64);
        EXPECT_EQ(expected + "\r\n", text.substr(pos + header, expected.size() + 2));
        pos += header + expected.size() + 2;
    }
    size_t header = HeaderLength(text.substr(pos));
    ASSERT_NE(0u, header);
    EXPECT_EQ("after\r\n", text.substr(pos + header));
}

// The program's operator new never hands out a null: when the memory is not
// there the process writes one last line and ends with the system's
// out-of-memory code, and nothing after the request runs.
TEST_F(ProcessLog, OutOfMemoryEndsWithALogLine)
{
    std::string dir = logtest::StageWriter("log-oom", "Run.exe", true);
    Process writer;
    ASSERT_TRUE(writer.Start(dir + "Run.exe", "line before alloc 2147483632 line after"));
    ASSERT_TRUE(writer.WaitExit(kExitMs));
    EXPECT_EQ(static_cast<DWORD>(STATUS_NO_MEMORY), writer.ExitCode());
    EXPECT_EQ((Messages{"before", "out of memory (2147483632 bytes asked for): the program ends"}),
              LogMessages(dir + "Log\\Run.log"));
}

// Without a Log folder nothing reaches the disk, not even a backup, while
// the marker still opens the console, titled with the log path all the same.
TEST_F(ProcessLog, NoLogFolderLeavesNoFileBehind)
{
    std::string dir = logtest::StageWriter("log-nolog", "Run.exe", false);
    harness::WriteFile(dir + "Run_SC", "");
    std::string title = ConsoleTitle(dir + "Log\\Run.log");
    Sync sync("log-nolog");
    Process writer;
    ASSERT_TRUE(writer.Start(dir + "Run.exe", "line one line two" + Hold(sync, "wrote", "end")));
    ASSERT_TRUE(sync.Reached("wrote"));
    EXPECT_TRUE(logtest::WaitConsoleShown(title)) << title;
    EXPECT_EQ((Messages{"one", "two"}), MirroredMessages(writer.Pid()));
    sync.Release("end");
    ASSERT_TRUE(writer.WaitExit(kExitMs));
    EXPECT_EQ(0u, writer.ExitCode());
    EXPECT_EQ((std::vector<std::string>{"Run.exe", "Run_SC"}), logtest::ListTree(dir));
}

}  // namespace
