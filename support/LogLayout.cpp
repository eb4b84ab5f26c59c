/*
 * Plain string work behind the process log: it turns the program's path into the log's file names
 * and lays out a line's header. DeriveNames builds each name through Join, and both backups grow
 * from the finished log path, so an empty log path empties them too. No state is kept; results go
 * into the caller's buffers.
 */
#include "support/LogLayout.h"

#include <shlwapi.h>
#include <cstring>

namespace loglayout {

namespace {

// Joins the pieces into buf; false (and buf empty) when they do not fit.
bool Join(char* buf, size_t cap, const char* a, size_t na, const char* b, size_t nb,
          const char* c, size_t nc)
{
    // The 1 is the closing zero: 259 characters fill a 260-byte buffer, 260 are refused.
    if (na + nb + nc + 1 > cap) {
        buf[0] = '\0';
        return false;
    }
    memcpy(buf, a, na);
    memcpy(buf + na, b, nb);
    memcpy(buf + na + nb, c, nc);
    buf[na + nb + nc] = '\0';
    return true;
}

}  // namespace

void DeriveNames(const char* programPath, Names& out)
{
    size_t len = strlen(programPath);
    const char* slash = strrchr(programPath, '\\');
    size_t folderLen = slash ? static_cast<size_t>(slash - programPath) + 1 : 0;
    const char* file = programPath + folderLen;
    size_t fileLen = len - folderLen;
    // Searched in the file name alone, so a dot in a folder name is never taken for the
    // extension's. For D:\Media\Run.exe folderLen is 9, fileLen 7 and stemLen 3.
    const char* dot = strrchr(file, '.');
    size_t stemLen = dot ? static_cast<size_t>(dot - file) : fileLen;

    // Log file name: the file name cut after its last dot, then "log".
    char logName[kPathSize];
    if (!Join(logName, sizeof logName, file, dot ? stemLen + 1 : fileLen, dot ? "" : ".", dot ? 0 : 1,
              "log", 3)) {
        out.logPath[0] = out.markerPath[0] = out.firstBackup[0] = out.secondBackup[0] = '\0';
        return;
    }
    char folderLog[kPathSize];
    bool ok = Join(folderLog, sizeof folderLog, programPath, folderLen, "Log\\", 4, "", 0);
    ok = ok && Join(out.logPath, sizeof out.logPath, folderLog, strlen(folderLog), logName,
                    strlen(logName), "", 0);
    if (!ok)
        out.logPath[0] = '\0';
    Join(out.markerPath, sizeof out.markerPath, programPath, folderLen + stemLen, "_SC", 3, "", 0);

    size_t logLen = strlen(out.logPath);
    if (logLen == 0) {
        out.firstBackup[0] = out.secondBackup[0] = '\0';
        return;
    }
    // The backup buffers are smaller than the log path's: at 254 characters only the first backup
    // fits, at 255 neither does.
    Join(out.firstBackup, sizeof out.firstBackup, out.logPath, logLen, "~", 1, "", 0);
    Join(out.secondBackup, sizeof out.secondBackup, out.logPath, logLen, "~~", 2, "", 0);
}

int FormatHeader(char* buf, size_t cap, DWORD tickNow, DWORD tickBase, const SYSTEMTIME& t)
{
    // The unsigned difference survives a wrap of the tick count: 5 less 0xFFFFFFFB is 10, printed
    // as 0.010.
    DWORD ticks = tickNow - tickBase;
    // wnsprintfA stops at cap and always terminates.
    wnsprintfA(buf, static_cast<int>(cap), "%u.%03u %02u/%02u/%02u %02u:%02u:%02u  ",
               static_cast<unsigned>(ticks / 1000), static_cast<unsigned>(ticks % 1000), t.wMonth, t.wDay,
               t.wYear, t.wHour, t.wMinute, t.wSecond);
    return lstrlenA(buf);
}

void FormatConsoleTitle(char* buf, size_t cap, const char* logPath)
{
    wnsprintfA(buf, static_cast<int>(cap), "LogFilePath - %s", logPath);
}

}  // namespace loglayout
