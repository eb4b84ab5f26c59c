#include "support/CProcessLog.h"
#include "support/LogLayout.h"

#include <shlwapi.h>
#include <cstdarg>
#include <cstring>

// Constructed during static initialisation, before the entry function.
CProcessLog theLog;

namespace {

// Longest wait for another process to finish its line in the shared file.
constexpr DWORD kLineLockMs = 2000;

void WriteAll(HANDLE h, const char* text)
{
    DWORD written = 0;
    WriteFile(h, text, static_cast<DWORD>(lstrlenA(text)), &written, nullptr);
}

void CopyBounded(char* dst, size_t cap, const char* src)
{
    lstrcpynA(dst, src, static_cast<int>(cap));
}

}  // namespace

// Static storage is zero before this runs: m_hFile, m_hMutex, m_hCopy and
// m_dwTickBase stay 0 until the first line opens the log (or CopyTo).
CProcessLog::CProcessLog()
{
    // One byte short of MAX_PATH so that a cut path still ends in a zero.
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH - 1);
    loglayout::Names names;
    loglayout::DeriveNames(program, names);
    CopyBounded(m_szLogPath, sizeof m_szLogPath, names.logPath);
    CopyBounded(m_szMarkerPath, sizeof m_szMarkerPath, names.markerPath);
    CopyBounded(m_szFirstBackup, sizeof m_szFirstBackup, names.firstBackup);
    CopyBounded(m_szSecondBackup, sizeof m_szSecondBackup, names.secondBackup);

    m_bConsole = MarkerPresent();
    m_bOpened = FALSE;
    m_hConsole = nullptr;
    m_hCopy = nullptr;
    FreeConsole();
}

CProcessLog::~CProcessLog()
{
    FreeConsole();
    Close();
}

// Lazy open, at the first line. The first process (no mutex yet) rotates
// the backups and empties the log; later processes only append, and take
// the file's first four bytes as their tick base so that their first column
// continues the first process's.
BOOL CProcessLog::Open()
{
    m_hMutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kMutexName);
    if (!m_hMutex) {
        m_hMutex = CreateMutexA(nullptr, FALSE, kMutexName);
        if (m_szLogPath[0]) {
            CopyFileA(m_szFirstBackup, m_szSecondBackup, FALSE);
            CopyFileA(m_szLogPath, m_szFirstBackup, FALSE);
            HANDLE h = CreateFileA(m_szLogPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        }
    }
    m_hFile = m_szLogPath[0]
        ? CreateFileA(m_szLogPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
        : INVALID_HANDLE_VALUE;
    DWORD got = 0;
    m_dwTickBase = 0;
    if (m_hFile != INVALID_HANDLE_VALUE)
        ReadFile(m_hFile, &m_dwTickBase, sizeof m_dwTickBase, &got, nullptr);
    m_bOpened = TRUE;
    if (m_bConsole)
        ShowConsole();
    return TRUE;
}

void CProcessLog::Write(const char* format, ...)
{
    if (!m_bOpened)
        Open();
    m_lock.Lock();

    // wvnsprintfA writes at most 1,023 characters and the zero.
    char message[kMessageBufferSize];
    va_list args;
    va_start(args, format);
    wvnsprintfA(message, static_cast<int>(loglayout::kMessageChars + 1), format, args);
    va_end(args);

    SYSTEMTIME now;
    GetLocalTime(&now);
    DWORD tick = GetTickCount();
    char header[loglayout::kHeaderSize];
    loglayout::FormatHeader(header, sizeof header, tick, m_dwTickBase, now);

    if (m_hCopy && m_hCopy != INVALID_HANDLE_VALUE) {
        SetFilePointer(m_hCopy, 0, nullptr, FILE_END);
        WriteAll(m_hCopy, header);
        WriteAll(m_hCopy, message);
        WriteAll(m_hCopy, "\r\n");
    }

    if (m_hFile != INVALID_HANDLE_VALUE && m_hFile) {
        // Processes sharing the file each move to its end before a line. The
        // log mutex is held from that move to the last of the three writes,
        // or another process's line lands at the same end offset or between
        // the pieces, and overwrites or splits this one. The wait is bounded:
        // a writer stuck elsewhere delays a line, it never stops the log.
        DWORD owned = m_hMutex ? WaitForSingleObject(m_hMutex, kLineLockMs) : WAIT_FAILED;
        SetFilePointer(m_hFile, 0, nullptr, FILE_END);
        WriteAll(m_hFile, header);
        WriteAll(m_hFile, message);
        WriteAll(m_hFile, "\r\n");
        if (owned == WAIT_OBJECT_0 || owned == WAIT_ABANDONED)
            ReleaseMutex(m_hMutex);
    }

    bool marker = MarkerPresent();
    if (!m_bConsole && marker)
        ShowConsole();
    else if (m_bConsole && !marker)
        HideConsole();

    if (m_bConsole && m_hConsole && m_hConsole != INVALID_HANDLE_VALUE) {
        WriteAll(m_hConsole, header);
        WriteAll(m_hConsole, message);
        WriteAll(m_hConsole, "\r\n");
    }
    m_lock.Unlock();
}

// One attribute query: a file or a folder of the marker's name passes, as
// with a file search, for a fraction of the search's cost under Wine.
bool CProcessLog::MarkerPresent() const
{
    return m_szMarkerPath[0] && GetFileAttributesA(m_szMarkerPath) != INVALID_FILE_ATTRIBUTES;
}

void CProcessLog::ShowConsole()
{
    if (!m_bOpened)
        Open();
    m_lock.Lock();
    m_bConsole = TRUE;
    AllocConsole();
    m_hConsole = GetStdHandle(STD_OUTPUT_HANDLE);
    char title[260];
    loglayout::FormatConsoleTitle(title, sizeof title, m_szLogPath);
    SetConsoleTitleA(title);
    m_lock.Unlock();
}

void CProcessLog::HideConsole()
{
    m_lock.Lock();
    FreeConsole();
    m_bConsole = FALSE;
    m_lock.Unlock();
}

void CProcessLog::CopyTo(const char* path)
{
    m_lock.Lock();
    if (m_hCopy && m_hCopy != INVALID_HANDLE_VALUE)
        CloseHandle(m_hCopy);
    m_hCopy = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    m_lock.Unlock();
}

void CProcessLog::Close()
{
    if (m_hCopy && m_hCopy != INVALID_HANDLE_VALUE)
        CloseHandle(m_hCopy);
    if (m_bOpened) {
        if (m_hFile != INVALID_HANDLE_VALUE && m_hFile)
            CloseHandle(m_hFile);
        if (m_hMutex)
            CloseHandle(m_hMutex);
    }
}

void LogOutOfMemory(size_t bytes)
{
    theLog.Write("out of memory (%u bytes asked for): the program ends", static_cast<unsigned>(bytes));
}
