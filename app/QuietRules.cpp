#include "app/QuietRules.h"
#include "engine/Worklane.h"
#include "support/LanguageRules.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The next argument at p, with its quotes dropped; false when only blanks
// are left. Space, tab and the double quote are never the second byte of a
// double-byte character, so the walk may go byte by byte.
bool NextArgument(const char*& p, CString& arg)
{
    while (IsBlank(*p))
        ++p;
    if (!*p)
        return false;
    arg.Empty();
    bool quoted = false;
    // Quotes only switch blanks between separator and content, so /"quiet" reads as /quiet. An
    // unclosed quote runs to the end of the text, and a bare "" is an empty argument that still
    // returns true.
    for (; *p && (quoted || !IsBlank(*p)); ++p) {
        if (*p == '"')
            quoted = !quoted;
        else
            arg += *p;
    }
    return true;
}

char AsciiLower(char c)
{
    // Only A to Z change, whatever the locale; other bytes, double-byte ones included, pass
    // through as they are.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "/name" or "-name", the name in any letter case.
bool IsSwitch(const CString& arg, const char* name)
{
    if (arg.GetLength() < 2 || (arg[0] != '/' && arg[0] != '-'))
        return false;
    const char* s = arg.c_str() + 1;
    int i = 0;
    // An argument shorter than the name stops here at its own zero, which matches no letter, so
    // nothing is read past its end.
    for (; name[i]; ++i)
        if (AsciiLower(s[i]) != name[i])
            return false;
    // The whole argument must be used up: /quietly matches all of "quiet" but is longer, so it is
    // refused.
    return i == arg.GetLength() - 1;
}

// "/log:PATH" or "-log:PATH", the name in any letter case; PATH may be
// empty here.
bool IsLogSwitch(const CString& arg)
{
    if (arg.GetLength() < 5 || (arg[0] != '/' && arg[0] != '-'))
        return false;
    const char* s = arg.c_str() + 1;
    return AsciiLower(s[0]) == 'l' && AsciiLower(s[1]) == 'o' && AsciiLower(s[2]) == 'g' && s[3] == ':';
}

QuietCommand CommandOf(const CString& arg)
{
    if (IsSwitch(arg, "install"))
        return QuietCommand::Install;
    if (IsSwitch(arg, "repair"))
        return QuietCommand::Repair;
    if (IsSwitch(arg, "uninstall"))
        return QuietCommand::Uninstall;
    return QuietCommand::None;
}

}  // namespace

QuietRequest ParseQuietCommandLine(const char* args)
{
    QuietRequest request;
    CString arg;
    for (const char* p = args ? args : ""; NextArgument(p, arg);) {
        if (IsSwitch(arg, "quiet"))
            request.quiet = true;
        else if (IsSwitch(arg, "?"))
            request.usage = true;
    }
    if (!request.quiet)
        return request;

    CString first;
    bool logSeen = false;
    for (const char* p = args; NextArgument(p, arg);) {
        // The language is the language rules' to read.
        if (IsSwitch(arg, "quiet") || IsLanguageArgument(arg, arg.GetLength()))
            continue;
        if (IsSwitch(arg, "?")) {
            request.error = "/? shows the usage and carries nothing out";
            break;
        }
        if (IsLogSwitch(arg)) {
            CString path = arg.Mid(5);
            if (path.IsEmpty()) {
                request.error = "/log: needs a path, as in /log:C:\\Logs\\setup.log";
                break;
            }
            if (logSeen && path != request.logPath) {
                request.error = "two different /log: paths";
                break;
            }
            logSeen = true;
            request.logPath = path;
            continue;
        }
        QuietCommand command = CommandOf(arg);
        if (command == QuietCommand::None) {
            request.error = CString("unknown argument \"") + arg + "\"";
            break;
        }
        if (request.command == QuietCommand::None) {
            request.command = command;
            first = arg;
        } else if (request.command != command) {
            request.error = CString("conflicting switches \"") + first + "\" and \"" + arg + "\"";
            break;
        }
    }
    if (request.error.IsEmpty() && request.command == QuietCommand::None)
        request.error = "/quiet needs one of /install, /repair, /uninstall";
    if (!request.error.IsEmpty()) {
        request.command = QuietCommand::None;
        request.logPath.Empty();
    }
    return request;
}

const char* UsageText()
{
    return "Corvalene Setup\r\n"
           "\r\n"
           "KyInstall.exe                       opens the setup window\r\n"
           "KyInstall.exe /quiet /install       installs without any window\r\n"
           "KyInstall.exe /quiet /repair        repairs the installed copy\r\n"
           "KyInstall.exe /quiet /uninstall     removes the product\r\n"
           "  /log:PATH   with /quiet: the run's log also goes to PATH\r\n"
           "  /lang:xx    the language: en, de, fr, es, it or ru\r\n"
           "  /?          this text\r\n"
           "\r\n"
           "Exit codes of a quiet run:\r\n"
           "  0     done\r\n"
           "  1602  cancelled; what the run changed was undone\r\n"
           "  1603  failed and undone, or the command is not offered here\r\n"
           "  1605  repair or uninstall with nothing installed\r\n"
           "  1618  another setup run was working; nothing done\r\n"
           "  1639  the command line was not understood; nothing done\r\n"
           "  3010  done; files in use go at the next restart\r\n";
}

QuietDecision DecideQuietRun(QuietCommand command, const QuietOffer& offer)
{
    // Of the offer rules, only the installed copy hides Install, and only
    // an installed version below this setup's hides Uninstall; Repair goes
    // with either.
    const char* const kInstalledCopy = "this program is the installed copy";
    const char* const kOlderVersion = "the installed version ranks below this setup's";
    bool offered = false;
    const char* whyNot = "";
    switch (command) {
    case QuietCommand::Install:
        offered = offer.install;
        whyNot = kInstalledCopy;
        break;
    case QuietCommand::Repair:
        offered = offer.repair;
        whyNot = offer.install ? kOlderVersion : kInstalledCopy;
        break;
    case QuietCommand::Uninstall:
        offered = offer.uninstall;
        whyNot = kOlderVersion;
        break;
    case QuietCommand::None:
        return QuietDecision{false, kExitBadCommandLine, "no command"};
    }
    CString name = QuietCommandName(command);
    // This comes before the offer test: with nothing installed, a reason about the installed
    // version's rank would mislead. Install needs no earlier copy and skips it.
    if (command != QuietCommand::Install && !offer.installed)
        return QuietDecision{false, kExitNotInstalled, name + " is not offered: nothing is installed"};
    if (!offered)
        return QuietDecision{false, kExitFailed, name + " is not offered: " + whyNot};
    return QuietDecision{true, kExitDone, ""};
}

int ExitCodeOfTaskResult(WPARAM result)
{
    switch (result) {
    case kTaskDone:
        return kExitDone;
    case kTaskCancelled:
        return kExitCancelled;
    case kTaskBusy:
        return kExitBusy;
    case kTaskRestart:
        return kExitRestartNeeded;
    default:
        return kExitFailed;
    }
}

const char* QuietCommandName(QuietCommand command)
{
    switch (command) {
    case QuietCommand::Install:
        return "Install";
    case QuietCommand::Repair:
        return "Repair";
    case QuietCommand::Uninstall:
        return "Uninstall";
    case QuietCommand::None:
        break;
    }
    return "nothing";
}

bool NextReportLine(const char* text, size_t length, size_t& pos, CString& line)
{
    // The length is tested first, so text[i] is never read at or past it, even when the text has
    // no zero.
    auto ends = [&](size_t i) { return i >= length || text[i] == '\0'; };
    while (!ends(pos) && (text[pos] == '\r' || text[pos] == '\n'))
        ++pos;
    if (ends(pos))
        return false;
    // pos is left on the line break, which the next call skips together with any blank lines:
    // "a\r\n\r\nb" gives a, then b.
    size_t start = pos;
    while (!ends(pos) && text[pos] != '\r' && text[pos] != '\n')
        ++pos;
    line = CString(text + start, static_cast<int>(pos - start));
    return true;
}

ReportCut CutReport(const char* text, size_t size, size_t limit)
{
    ReportCut cut = {0, 0, 0};
    while (cut.length < size && text[cut.length] != '\0')
        ++cut.length;
    if (cut.length <= limit) {
        cut.headEnd = cut.tailStart = cut.length;
        return cut;
    }
    // Line breaks are single bytes that no double-byte character holds.
    auto isBreak = [&](size_t i) { return text[i] == '\r' || text[i] == '\n'; };
    const size_t headLimit = limit / 4;
    cut.headEnd = headLimit;
    while (cut.headEnd > 0 && !isBreak(cut.headEnd - 1))
        --cut.headEnd;
    if (cut.headEnd == 0)
        cut.headEnd = headLimit;
    const size_t tailFrom = cut.length - (limit - headLimit);
    cut.tailStart = tailFrom;
    while (cut.tailStart < cut.length && !isBreak(cut.tailStart - 1))
        ++cut.tailStart;
    if (cut.tailStart == cut.length)
        cut.tailStart = tailFrom;
    return cut;
}
