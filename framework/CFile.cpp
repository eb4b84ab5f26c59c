/*
 * Reads a file's raw bytes into a string through one exclusively opened handle, which is reset on
 * closing so that Close can be repeated.
 */
#include "framework/CFile.h"

BOOL CFile::OpenReadExclusive(const char* path)
{
    Close();
    m_h = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return m_h != INVALID_HANDLE_VALUE;
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (m_h == INVALID_HANDLE_VALUE || !GetFileSizeEx(m_h, &size))
        return 0;
    return static_cast<ULONGLONG>(size.QuadPart);
}

BOOL CFile::ReadText(ULONGLONG n, CString& text)
{
    // Gathered apart from text, so that a failed read leaves the caller's string unchanged.
    CString data;
    char buffer[kBufferSize];
    while (n > 0) {
        // For 5000 bytes the passes ask for 4096, then 904.
        DWORD want = n < kBufferSize ? static_cast<DWORD>(n) : kBufferSize;
        DWORD got = 0;
        if (!ReadFile(m_h, buffer, want, &got, nullptr))
            return FALSE;
        if (got == 0)
            break;
        data.Append(buffer, static_cast<int>(got));
        n -= got;
    }
    text = data;
    return TRUE;
}

void CFile::Close()
{
    if (m_h != INVALID_HANDLE_VALUE) {
        CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
    }
}
