// A file opened for reading, read through a 4096-byte buffer.
#pragma once
#include <windows.h>
#include "framework/CString.h"

class CFile {
public:
    CFile() = default;
    ~CFile() { Close(); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens an existing file for reading with no sharing: a file another
    // program holds open does not open.
    BOOL OpenReadExclusive(const char* path);
    ULONGLONG GetLength() const;
    // Reads exactly n bytes (fewer at end of file) into text, through the
    // buffered reader. The file's own bytes, no conversion.
    BOOL ReadText(ULONGLONG n, CString& text);
    void Close();

    static constexpr DWORD kBufferSize = 4096;

private:
    HANDLE m_h = INVALID_HANDLE_VALUE;
};
