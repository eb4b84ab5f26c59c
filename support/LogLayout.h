// The process log's rules as plain functions: the names it derives from
// the program's path and the layout of a line's header.
#pragma once
#include <windows.h>
#include <cstddef>

namespace loglayout {

constexpr size_t kPathSize = 260;    // log and marker paths, with the zero
constexpr size_t kBackupSize = 256;  // each backup name, with the zero
constexpr size_t kHeaderSize = 256;
constexpr size_t kMessageChars = 1023;  // a longer message is cut here

struct Names {
    char logPath[kPathSize];
    char markerPath[kPathSize];
    char firstBackup[kBackupSize];
    char secondBackup[kBackupSize];
};

// From D:\Media\Installer\Run.exe: D:\Media\Installer\Log\Run.log, the
// backups Run.log~ and Run.log~~ beside it, and the marker
// D:\Media\Installer\Run_SC. A file name without a dot gets ".log"
// appended and keeps its whole name as the stem.
// A name that does not fit its buffer is left empty: nothing is then
// written under a cut, wrong name.
void DeriveNames(const char* programPath, Names& out);

// "%d.%03d %02d/%02d/%02d %02d:%02d:%02d  " of the tick difference
// (unsigned, modulo 2^32) and the local time. Returns its length.
int FormatHeader(char* buf, size_t cap, DWORD tickNow, DWORD tickBase, const SYSTEMTIME& t);

// "LogFilePath - " and the log path, cut to fit cap.
void FormatConsoleTitle(char* buf, size_t cap, const char* logPath);

}  // namespace loglayout
