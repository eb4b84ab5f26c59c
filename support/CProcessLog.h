// The process log: one timestamped line per Write, appended to Log\<name>.log
// next to the program when that folder exists, and mirrored to a console
// while the marker file <name>_SC lies next to the program.
#pragma once
#include <windows.h>
#include "framework/CCriticalSection.h"

class CProcessLog {
public:
    CProcessLog();
    virtual ~CProcessLog();
    CProcessLog(const CProcessLog&) = delete;
    CProcessLog& operator=(const CProcessLog&) = delete;

    // Appends one line. format is a wsprintf format: text from outside
    // (paths, registry values, command lines) must be an argument, never
    // the format. A message longer than 1,023 characters is cut there.
    void Write(const char* format, ...);

    // From now on every line goes to path as well (the file is started
    // anew), whether the log folder is there or not; the log itself is
    // kept as always. Lines go to the end of the file as it is then, so
    // another writer may append to it too.
    void CopyTo(const char* path);

    const char* LogPath() const { return m_szLogPath; }
    const char* MarkerPath() const { return m_szMarkerPath; }
    // The test each line makes: whether the marker (a file or a folder)
    // is there.
    bool MarkerPresent() const;

    // The mutex that tells the first running process from later ones, and
    // that every process holds across the seek and the three writes of a
    // line, so that lines of processes sharing one file never mix.
    static constexpr const char* kMutexName = "LogByQrv";
    static constexpr size_t kMessageBufferSize = 51200;

private:
    BOOL Open();
    void ShowConsole();
    void HideConsole();
    void Close();

    HANDLE m_hFile;
    HANDLE m_hMutex;
    CCriticalSection m_lock;
    DWORD m_dwTickBase;
    BYTE m_bConsole;
    BYTE m_bOpened;
    HANDLE m_hConsole;
    HANDLE m_hCopy;
    char m_szLogPath[260];
    char m_szMarkerPath[260];
    char m_szFirstBackup[256];
    char m_szSecondBackup[256];
};

extern CProcessLog theLog;

// The out-of-memory report of a program that keeps this log (see
// SetOutOfMemoryReport): one last line with the size that was asked for.
void LogOutOfMemory(size_t bytes);
