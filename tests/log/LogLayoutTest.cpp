// The log's names on disk and its line header, as plain functions.
#include "support/LogLayout.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

// Names with a guard behind them: DeriveNames must stay inside its buffers.
struct GuardedNames {
    loglayout::Names names;
    char guard[32];
};

GuardedNames Derive(const std::string& program)
{
    GuardedNames g;
    memset(&g, 'X', sizeof g);
    loglayout::DeriveNames(program.c_str(), g.names);
    return g;
}

bool GuardIntact(const char* guard, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (guard[i] != 'X')
            return false;
    return true;
}

TEST(LogNames, FromProgramPath)
{
    struct Case { const char* program; const char* log; const char* marker; };
    const Case cases[] = {
        {"D:\\Media\\Installer\\Run.exe", "D:\\Media\\Installer\\Log\\Run.log", "D:\\Media\\Installer\\Run_SC"},
        {"D:\\Media\\Installer\\Run.setup.exe", "D:\\Media\\Installer\\Log\\Run.setup.log",
         "D:\\Media\\Installer\\Run.setup_SC"},
        {"C:\\x\\RUN.EXE", "C:\\x\\Log\\RUN.log", "C:\\x\\RUN_SC"},
        {"E:\\Run.exe", "E:\\Log\\Run.log", "E:\\Run_SC"},
        // No dot in the file name: ".log" is appended, the whole name is the stem.
        {"C:\\x\\Run", "C:\\x\\Log\\Run.log", "C:\\x\\Run_SC"},
        // A dot in a folder name is not the file's.
        {"C:\\a.b\\Run", "C:\\a.b\\Log\\Run.log", "C:\\a.b\\Run_SC"},
        {"C:\\x\\Run.", "C:\\x\\Log\\Run.log", "C:\\x\\Run_SC"},
        {"C:\\x\\.exe", "C:\\x\\Log\\.log", "C:\\x\\_SC"},
    };
    for (const Case& c : cases) {
        GuardedNames g = Derive(c.program);
        EXPECT_STREQ(c.log, g.names.logPath) << c.program;
        EXPECT_EQ(std::string(c.log) + "~", g.names.firstBackup) << c.program;
        EXPECT_EQ(std::string(c.log) + "~~", g.names.secondBackup) << c.program;
        EXPECT_STREQ(c.marker, g.names.markerPath) << c.program;
        EXPECT_TRUE(GuardIntact(g.guard, sizeof g.guard)) << c.program;
    }
}

// Each name either fits its buffer whole or is left empty: the log path and
// the marker in 260 bytes, each backup in 256, all with the zero.
TEST(LogNames, TooLongForItsBufferIsEmpty)
{
    struct Case { size_t logLen; bool log, first, second, marker; };
    const Case cases[] = {
        {253, true, true, true, true},
        {254, true, true, false, true},
        {255, true, false, false, true},
        {259, true, false, false, true},
        {260, false, false, false, true},
        {264, false, false, false, true},
        {265, false, false, false, false},
    };
    for (const Case& c : cases) {
        // C:\aaa...\Run.exe: the log path C:\aaa...\Log\Run.log is 4 longer
        // than the program path, the marker C:\aaa...\Run_SC 1 shorter.
        std::string folder = "C:\\" + std::string(c.logLen - 15, 'a') + "\\";
        std::string log = folder + "Log\\Run.log", marker = folder + "Run_SC";
        ASSERT_EQ(c.logLen, log.size());
        GuardedNames g = Derive(folder + "Run.exe");
        EXPECT_EQ(c.log ? log : "", g.names.logPath) << c.logLen;
        EXPECT_EQ(c.first ? log + "~" : "", g.names.firstBackup) << c.logLen;
        EXPECT_EQ(c.second ? log + "~~" : "", g.names.secondBackup) << c.logLen;
        EXPECT_EQ(c.marker ? marker : "", g.names.markerPath) << c.logLen;
        EXPECT_TRUE(GuardIntact(g.guard, sizeof g.guard)) << c.logLen;
    }
}

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    return t;
}

TEST(LogHeader, Layout)
{
    struct Case { DWORD now, base; SYSTEMTIME time; const char* header; };
    const Case cases[] = {
        {3725042, 0, Time(2005, 8, 24, 14, 3, 7), "3725.042 08/24/2005 14:03:07  "},
        {0, 0, Time(2024, 1, 2, 3, 4, 5), "0.000 01/02/2024 03:04:05  "},
        {1007, 1000, Time(1999, 12, 31, 23, 59, 59), "0.007 12/31/1999 23:59:59  "},
        {61000, 1000, Time(2010, 10, 10, 0, 0, 0), "60.000 10/10/2010 00:00:00  "},
        // A tick count below the base wraps: the unsigned 32-bit difference.
        {5, 10, Time(2005, 8, 24, 14, 3, 7), "4294967.291 08/24/2005 14:03:07  "},
        {0, 1, Time(2005, 8, 24, 14, 3, 7), "4294967.295 08/24/2005 14:03:07  "},
        {0xFFFFFFFFu, 0, Time(2005, 8, 24, 14, 3, 7), "4294967.295 08/24/2005 14:03:07  "},
    };
    for (const Case& c : cases) {
        char buf[loglayout::kHeaderSize];
        int len = loglayout::FormatHeader(buf, sizeof buf, c.now, c.base, c.time);
        EXPECT_STREQ(c.header, buf) << c.now << " - " << c.base;
        EXPECT_EQ(static_cast<int>(strlen(c.header)), len) << c.now << " - " << c.base;
    }
}

TEST(LogHeader, CutToItsBuffer)
{
    struct { char buf[12]; char guard[32]; } out;
    memset(&out, 'X', sizeof out);
    int len = loglayout::FormatHeader(out.buf, sizeof out.buf, 3725042, 0, Time(2005, 8, 24, 14, 3, 7));
    EXPECT_STREQ("3725.042 08", out.buf);
    EXPECT_EQ(11, len);
    EXPECT_TRUE(GuardIntact(out.guard, sizeof out.guard));
}

TEST(LogConsoleTitle, PrefixAndPath)
{
    struct Case { std::string path; std::string title; };
    const std::string longPath = "C:\\" + std::string(300, 'b') + "\\Log\\Run.log";
    const Case cases[] = {
        {"C:\\x\\Log\\Run.log", "LogFilePath - C:\\x\\Log\\Run.log"},
        // The log path is empty when it did not fit its buffer.
        {"", "LogFilePath - "},
        {longPath, ("LogFilePath - " + longPath).substr(0, 259)},
    };
    for (const Case& c : cases) {
        struct { char buf[260]; char guard[32]; } out;
        memset(&out, 'X', sizeof out);
        loglayout::FormatConsoleTitle(out.buf, sizeof out.buf, c.path.c_str());
        EXPECT_EQ(c.title, out.buf) << c.path;
        EXPECT_TRUE(GuardIntact(out.guard, sizeof out.guard)) << c.path;
    }
}

}  // namespace
