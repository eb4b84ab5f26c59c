/*
 * Treats any search hit as existence, so a path with wildcards passes when at least one entry
 * matches it.
 */
#include "framework/CFileFind.h"

BOOL CFileFind::FindFile(const char* path)
{
    Close();
    WIN32_FIND_DATAA fd;
    m_hFind = FindFirstFileA(path, &fd);
    return m_hFind != INVALID_HANDLE_VALUE;
}

void CFileFind::Close()
{
    if (m_hFind != INVALID_HANDLE_VALUE) {
        FindClose(m_hFind);
        m_hFind = INVALID_HANDLE_VALUE;
    }
}

bool FileExists(const char* path)
{
    CFileFind ff;
    return ff.FindFile(path) != FALSE;
}
