// Existence tests by file search: a file or a folder of the name passes.
#pragma once
#include <windows.h>

class CFileFind {
public:
    CFileFind() = default;
    ~CFileFind() { Close(); }
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    BOOL FindFile(const char* path);
    void Close();

private:
    HANDLE m_hFind = INVALID_HANDLE_VALUE;
};

// True when a file or a folder matches path.
bool FileExists(const char* path);
