#include "framework/CString.h"
#include "framework/Mbcs.h"

#include <cstring>

namespace {
int ToIndex(size_t pos) { return pos == mbcs::npos ? -1 : static_cast<int>(pos); }
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}

int CString::Compare(const CString& other) const
{
    return mbcs::Compare(m_s.data(), m_s.size(), other.m_s.data(), other.m_s.size(), CP_ACP);
}

int CString::Find(char c) const
{
    return ToIndex(mbcs::FindChar(m_s.data(), m_s.size(), c, CP_ACP));
}

int CString::Find(const char* psz) const
{
    return ToIndex(mbcs::FindText(m_s.data(), m_s.size(), psz, strlen(psz), CP_ACP));
}

int CString::ReverseFind(char c) const
{
    return ToIndex(mbcs::FindLastChar(m_s.data(), m_s.size(), c, CP_ACP));
}

CString CString::Left(int n) const
{
    if (n <= 0) return CString();
    return CString(m_s.substr(0, static_cast<size_t>(n)));
}

CString CString::Mid(int first) const
{
    if (first < 0) first = 0;
    if (static_cast<size_t>(first) >= m_s.size()) return CString();
    return CString(m_s.substr(static_cast<size_t>(first)));
}

CString CString::Mid(int first, int n) const
{
    if (first < 0) first = 0;
    if (n <= 0 || static_cast<size_t>(first) >= m_s.size()) return CString();
    return CString(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(n)));
}

CString& CString::TrimLeft()
{
    // White space is single-byte in every ANSI code page, and a lead byte is
    // never white space, so a plain forward scan is character-correct here.
    size_t i = 0;
    while (i < m_s.size() && IsCSpace(m_s[i]))
        ++i;
    m_s.erase(0, i);
    return *this;
}

CString& CString::TrimRight(char c)
{
    m_s.resize(mbcs::TrimTrailing(m_s.data(), m_s.size(), c, CP_ACP));
    return *this;
}

char* CString::GetBuffer(int minLength)
{
    size_t want = minLength > 0 ? static_cast<size_t>(minLength) : 0;
    if (m_s.size() < want)
        m_s.resize(want, '\0');
    return &m_s[0];
}

void CString::ReleaseBuffer()
{
    m_s.resize(strlen(m_s.c_str()));
}
