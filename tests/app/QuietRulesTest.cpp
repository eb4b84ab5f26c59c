#include "app/QuietRules.h"
#include "engine/RunLog.h"
#include "engine/Worklane.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A quoted program name ends at its closing quote, a bare one at the first blank, and the blanks
// after it are dropped: the three before -quiet leave just "-quiet". If the quote is never closed,
// the whole line counts as the program name, so the /quiet inside it is not seen as a switch.
TEST(QuietRules, ArgumentsFollowTheProgramName)
{
    struct Case { const char* commandLine; const char* args; };
    const Case cases[] = {
        {"\"C:\\Corvalene Setup\\KyInstall.exe\" /quiet /install", "/quiet /install"},
        {"C:\\setup\\KyInstall.exe   -quiet", "-quiet"},
        {"\"C:\\setup\\KyInstall.exe\"", ""},
        {"KyInstall.exe", ""},
        {"\"C:\\never closed /quiet /install", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.args, ArgumentsOf(c.commandLine)) << c.commandLine;
    // EXPECT_STREQ tells a null pointer from an empty string, so a null command line has to come
    // back as real, empty text.
    EXPECT_STREQ("", ArgumentsOf(nullptr));
}

TEST(QuietRules, CommandLines)
{
    using C = QuietCommand;
    struct Case {
        const char* args;
        // Stays true when the rest is not understood, which lets a caller tell a bad quiet command
        // line from a start without /quiet.
        bool quiet;
        // None in each row that has an error or lacks /quiet: a line understood only in part
        // yields no command.
        QuietCommand command;
        const char* error;  // a part of the error text, or null for none
    };
    // Repeating a command is accepted, naming two different ones is not: "/quiet /install -INSTALL
    // /quiet" gives Install, "/quiet /install /repair" gives None. Error texts quote the switches
    // as typed and in the order typed, hence "-uninstall" with its dash. Quotes bind blanks into
    // one argument, which makes "/install now" unknown.
    const Case cases[] = {
        // Without /quiet nothing is read, whatever is there.
        {"", false, C::None, nullptr},
        {"/install", false, C::None, nullptr},
        {"/repair /uninstall /bogus", false, C::None, nullptr},
        {"/q /install", false, C::None, nullptr},
        {"/quiet:yes /install", false, C::None, nullptr},
        // Understood: any order, either prefix, any letter case, quotes.
        {"/quiet /install", true, C::Install, nullptr},
        {"/install /quiet", true, C::Install, nullptr},
        {"-QUIET -Repair", true, C::Repair, nullptr},
        {"  /Quiet\t/UNINSTALL  ", true, C::Uninstall, nullptr},
        {"\"/quiet\" \"-install\"", true, C::Install, nullptr},
        {"/quiet /install -INSTALL /quiet", true, C::Install, nullptr},
        // Not understood.
        {"/quiet", true, C::None, "needs one of"},
        {"-quiet -quiet", true, C::None, "needs one of"},
        {"/quiet /install /repair", true, C::None, "conflicting switches \"/install\" and \"/repair\""},
        {"/quiet -uninstall /install", true, C::None, "\"-uninstall\" and \"/install\""},
        {"/quiet /install /norestart", true, C::None, "unknown argument \"/norestart\""},
        {"/quiet install", true, C::None, "unknown argument \"install\""},
        {"/quiet /installs", true, C::None, "unknown argument \"/installs\""},
        {"/quiet /", true, C::None, "unknown argument \"/\""},
        {"/quiet /install C:\\target", true, C::None, "unknown argument \"C:\\target\""},
        {"/quiet \"/install now\"", true, C::None, "unknown argument \"/install now\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        QuietRequest r = ParseQuietCommandLine(c.args);
        EXPECT_EQ(c.quiet, r.quiet);
        EXPECT_EQ(c.command, r.command);
        if (c.error) {
            // Only a part of the text has to match, so the wording around it can change without
            // breaking the row.
            EXPECT_NE(std::string::npos, std::string(r.error.c_str()).find(c.error)) << r.error.c_str();
        } else {
            EXPECT_STREQ("", r.error);
        }
    }
}

// /log:PATH and /?: the front end's reading and the engine's own reading
// of the same command line give the same path, so that the engine's lines
// land where the front end's copy goes.
TEST(QuietRules, LogPathAndUsage)
{
    using C = QuietCommand;
    struct Case {
        const char* args;
        bool usage;
        QuietCommand command;
        const char* logPath;  // what both readings give
        const char* error;    // a part of the error text, or null
    };
    const Case cases[] = {
        {"/quiet /install /log:C:\\logs\\setup.log", false, C::Install, "C:\\logs\\setup.log", nullptr},
        {"-LOG:C:\\x.log -quiet -repair", false, C::Repair, "C:\\x.log", nullptr},
        {"/quiet /uninstall \"/log:C:\\My Logs\\u.log\"", false, C::Uninstall, "C:\\My Logs\\u.log", nullptr},
        {"/quiet /uninstall /log:\"C:\\My Logs\\u.log\"", false, C::Uninstall, "C:\\My Logs\\u.log", nullptr},
        {"/quiet /install /log:a.log /log:a.log", false, C::Install, "a.log", nullptr},
        {"/quiet /install /log:", false, C::None, "", "/log: needs a path"},
        {"/quiet /install /log", false, C::None, "", "unknown argument \"/log\""},
        {"/quiet /install /log:a.log /log:b.log", false, C::None, "", "two different /log: paths"},
        // By hand /log is not read: the window opens as always.
        {"/install /log:C:\\x.log", false, C::None, "", nullptr},
        // /? is read by hand too; with /quiet it is not understood.
        {"/?", true, C::None, "", nullptr},
        {"-? /bogus", true, C::None, "", nullptr},
        {"/quiet /install /?", true, C::None, "", "/? shows the usage"},
        {"/??", false, C::None, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        QuietRequest r = ParseQuietCommandLine(c.args);
        EXPECT_EQ(c.usage, r.usage);
        EXPECT_EQ(c.command, r.command);
        EXPECT_STREQ(c.logPath, r.logPath);
        if (c.error) {
            EXPECT_NE(std::string::npos, std::string(r.error.c_str()).find(c.error)) << r.error.c_str();
        } else {
            EXPECT_STREQ("", r.error);
        }
        if (r.quiet && r.error.IsEmpty()) {
            EXPECT_EQ(std::string(c.logPath), worklane::runlog::CopyPathOf(c.args));
        }
    }
    // The usage names every switch and every exit code a quiet run ends with.
    std::string usage = UsageText();
    for (const char* part : {"/quiet /install", "/quiet /repair", "/quiet /uninstall", "/log:PATH", "/lang:xx", "/?"})
        EXPECT_NE(std::string::npos, usage.find(part)) << part;
    for (int code : {kExitDone, kExitCancelled, kExitFailed, kExitNotInstalled, kExitBusy, kExitBadCommandLine,
                     kExitRestartNeeded})
        EXPECT_NE(std::string::npos, usage.find("  " + std::to_string(code) + " ")) << code;
}

// The four ways the window can open, and the command-line commands in each.
TEST(QuietRules, OnlyWhatTheWindowOffersRuns)
{
    using C = QuietCommand;
    struct Case {
        const char* situation;
        // Four flags by position. As the rows use them, the first three offer Install, Repair and
        // Uninstall, and the fourth says that some version is installed; it alone separates
        // nothing from older.
        QuietOffer offer;
        QuietCommand command;
        int exitCode;
        const char* reason;  // a part of the reason, or null when it runs
    };
    const QuietOffer nothing = {true, false, false, false};   // only Install
    const QuietOffer older = {true, false, false, true};      // 0.9 installed: only Install
    const QuietOffer same = {true, true, true, true};         // 1.0.0 installed
    const QuietOffer copy = {false, false, true, true};       // the installed copy
    // Two grounds for refusal meet here, and the command picks the reason: Uninstall is refused
    // for the older version, Repair because the program is the installed copy.
    const QuietOffer copyOlder = {false, false, false, true};
    const QuietOffer copyNothing = {false, false, false, false};
    const Case cases[] = {
        {"nothing installed", nothing, C::Install, kExitDone, nullptr},
        {"nothing installed", nothing, C::Repair, kExitNotInstalled, "Repair is not offered: nothing is installed"},
        {"nothing installed", nothing, C::Uninstall, kExitNotInstalled, "Uninstall is not offered: nothing"},
        {"older installed", older, C::Install, kExitDone, nullptr},
        {"older installed", older, C::Repair, kExitFailed, "Repair is not offered: the installed version ranks"},
        {"older installed", older, C::Uninstall, kExitFailed, "Uninstall is not offered: the installed version"},
        {"same installed", same, C::Install, kExitDone, nullptr},
        {"same installed", same, C::Repair, kExitDone, nullptr},
        {"same installed", same, C::Uninstall, kExitDone, nullptr},
        {"installed copy", copy, C::Install, kExitFailed, "Install is not offered: this program is the installed"},
        {"installed copy", copy, C::Repair, kExitFailed, "Repair is not offered: this program is the installed"},
        {"installed copy", copy, C::Uninstall, kExitDone, nullptr},
        {"installed copy, older", copyOlder, C::Uninstall, kExitFailed, "the installed version ranks below"},
        {"installed copy, older", copyOlder, C::Repair, kExitFailed, "installed copy"},
        {"installed copy, nothing", copyNothing, C::Install, kExitFailed, "installed copy"},
        {"installed copy, nothing", copyNothing, C::Uninstall, kExitNotInstalled, "nothing is installed"},
        {"no command", same, C::None, kExitBadCommandLine, "no command"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.situation) + ": " + QuietCommandName(c.command));
        QuietDecision d = DecideQuietRun(c.command, c.offer);
        // A null reason doubles as the mark of a command that runs, so a row cannot ask for a run
        // and a refusal at once.
        EXPECT_EQ(c.reason == nullptr, d.run);
        EXPECT_EQ(c.exitCode, d.exitCode);
        if (c.reason) {
            EXPECT_NE(std::string::npos, std::string(d.reason.c_str()).find(c.reason)) << d.reason.c_str();
        }
    }
}

TEST(QuietRules, ExitCodesOfTheEngineResults)
{
    struct Case { WPARAM result; int exitCode; };
    const Case cases[] = {
        {kTaskDone, 0},    {kTaskFailed, 1603}, {kTaskCancelled, 1602},  {kTaskBusy, 1618},
        {kTaskRestart, 3010}, {5, 1603},     {~WPARAM(0), 1603},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.exitCode, ExitCodeOfTaskResult(c.result)) << c.result;
}

std::vector<std::string> Lines(const char* text, size_t length)
{
    std::vector<std::string> lines;
    CString line;
    // The loop has no step of its own: the call moves pos on, fills line and ends the loop by
    // returning false. Blank lines have to be skipped inside it, since whatever it hands over is
    // kept.
    for (size_t pos = 0; NextReportLine(text, length, pos, line);)
        lines.push_back(line.c_str());
    return lines;
}

TEST(QuietRules, ReportLines)
{
    using V = std::vector<std::string>;
    struct Case { const char* label; const char* text; size_t length; V lines; };
    // The size may or may not count the closing zero. The first row is 12 + 2 + 12 + 2 = 28
    // characters without it; the blank-line row has 18 characters and passes 19. Neither may yield
    // an extra line.
    const Case cases[] = {
        {"CR LF", "Setup failed\r\nstep 3: copy\r\n", 28, {"Setup failed", "step 3: copy"}},
        {"blank lines", "\n\nfirst\n\n\r\nsecond\n", 19, {"first", "second"}},
        {"lone CR", "a\rb", 3, {"a", "b"}},
        {"no zero: the size bounds it", "abcdef", 4, {"abcd"}},
        {"a zero before the size ends it", "ab\0cd", 6, {"ab"}},
        {"empty", "", 1, {}},
        {"only breaks", "\r\n\r\n", 4, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lines, Lines(c.text, c.length)) << c.label;
}

// A long report keeps its first and last whole lines; what lies between
// is left out, never its end.
TEST(QuietRules, LongReportKeepsItsEnd)
{
    struct Case {
        const char* label;
        std::string text;
        size_t size;
        size_t limit;
        std::string head, tail;  // what is kept; tail empty: nothing left out
    };
    std::string lines;
    for (int i = 0; i < 20; ++i)
        lines += "line " + std::to_string(10 + i) + "\n";  // 8 bytes each
    const std::string unbroken(100, 'x');
    const Case cases[] = {
        {"fits", "short\nreport\n", 14, 64, "short\nreport\n", ""},
        {"exactly the limit", lines.substr(0, 64), 64, 64, lines.substr(0, 64), ""},
        {"a zero ends it before the size", std::string("ab\0", 3) + lines, 3 + lines.size(), 64, "ab", ""},
        {"lines: head and tail at line breaks", lines, lines.size(), 64, "line 10\nline 11\n",
         lines.substr(lines.size() - 48)},
        {"the tail starts after a break", lines, lines.size(), 60, "line 10\n",
         lines.substr(lines.size() - 40)},
        {"one line without breaks: cut at the budget", unbroken, unbroken.size(), 40, unbroken.substr(0, 10),
         unbroken.substr(70)},
        {"CR LF breaks", "first\r\nsecond line\r\n" + std::string(60, 'y') + "\r\nlast\r\n", 88, 40,
         "first\r\n", "\nlast\r\n"},
    };
    for (const Case& c : cases) {
        const ReportCut cut = CutReport(c.text.data(), c.size, c.limit);
        EXPECT_EQ(c.head, c.text.substr(0, cut.headEnd)) << c.label;
        if (c.tail.empty()) {
            EXPECT_EQ(cut.headEnd, cut.tailStart) << c.label;
            EXPECT_EQ(cut.headEnd, cut.length) << c.label;
        } else {
            EXPECT_EQ(c.tail, c.text.substr(cut.tailStart, cut.length - cut.tailStart)) << c.label;
            EXPECT_EQ(c.size, cut.length) << c.label;
            EXPECT_LE(cut.headEnd + (cut.length - cut.tailStart), c.limit) << c.label;
        }
    }
}

}  // namespace
