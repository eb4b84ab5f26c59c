/*
 * Keeps counted text in one heap block that a single object owns. Assign replaces the text and
 * Append extends it. Reserve enlarges the block, while SetLength records the length and rewrites
 * the closing zero. An object without a block reads as "" through c_str(), so searches and copies
 * need no null case. Searches, comparison and right-trimming are handed to mbcs with the ANSI code
 * page.
 */
#include "framework/CString.h"
#include "framework/Mbcs.h"

#include <cstring>

namespace {
int ToIndex(size_t pos) { return pos == mbcs::npos ? -1 : static_cast<int>(pos); }
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// A negative count becomes 0; cast directly, -1 would turn into the largest size_t.
size_t Count(int n) { return n > 0 ? static_cast<size_t>(n) : 0; }
}

CString::CString(const char* psz)
{
    if (psz)
        Assign(psz, strlen(psz));
}

CString::CString(const char* p, int n)
{
    Assign(p, Count(n));
}

CString::CString(const CString& s)
{
    Assign(s.c_str(), s.m_nLength);
}

CString::CString(CString&& s) noexcept
    : m_pData(s.m_pData), m_nLength(s.m_nLength), m_nCapacity(s.m_nCapacity)
{
    // The source must let go of the block, or both destructors would delete it.
    s.m_pData = nullptr;
    s.m_nLength = s.m_nCapacity = 0;
}

CString::~CString()
{
    delete[] m_pData;
}

CString& CString::operator=(const CString& s)
{
    Assign(s.c_str(), s.m_nLength);
    return *this;
}

CString& CString::operator=(CString&& s) noexcept
{
    // Moving a string onto itself would otherwise free its block and leave it empty.
    if (this != &s) {
        delete[] m_pData;
        m_pData = s.m_pData;
        m_nLength = s.m_nLength;
        m_nCapacity = s.m_nCapacity;
        s.m_pData = nullptr;
        s.m_nLength = s.m_nCapacity = 0;
    }
    return *this;
}

CString& CString::operator=(const char* psz)
{
    Assign(psz ? psz : "", psz ? strlen(psz) : 0);
    return *this;
}

CString& CString::operator+=(const char* psz)
{
    return psz ? Append(psz, static_cast<int>(strlen(psz))) : *this;
}

void CString::Empty()
{
    SetLength(0);
}

// The source may lie inside this string's own text (s = s.Mid(1) aside, a
// pointer taken from c_str()): it is moved within the block, or copied
// before the old block goes.
void CString::Assign(const char* p, size_t n)
{
    // The capacity leaves out the closing zero, so the block is one byte larger.
    if (n > m_nCapacity) {
        char* block = new char[n + 1];
        memcpy(block, p, n);
        delete[] m_pData;
        m_pData = block;
        m_nCapacity = n;
    } else if (n > 0) {
        memmove(m_pData, p, n);
    }
    SetLength(n);
}

// As with Assign, p may point into the text itself (s += s): Reserve keeps
// the old block until the text is copied, so p is read from the new block.
CString& CString::Append(const char* p, int n)
{
    const size_t count = Count(n);
    if (count == 0)
        return *this;
    const char* old = m_pData;
    const bool inside = old && p >= old && p <= old + m_nLength;
    // The offset outlives a change of block. For "abc" with capacity 3, s += s reserves 6 and
    // copies 3 bytes from offset 0 to offset 3.
    const size_t offset = inside ? static_cast<size_t>(p - old) : 0;
    if (m_nLength + count > m_nCapacity) {
        // Doubling keeps repeated short appends from reallocating each time. A full block of 10
        // grows to 20 for 1 more byte, but to 25 for 15 more.
        size_t room = 2 * m_nCapacity;
        Reserve(room > m_nLength + count ? room : m_nLength + count);
    }
    memmove(m_pData + m_nLength, inside ? m_pData + offset : p, count);
    SetLength(m_nLength + count);
    return *this;
}

void CString::Reserve(size_t n)
{
    // Without a block even n = 0 allocates, because GetBuffer hands out m_pData itself.
    if (n <= m_nCapacity && m_pData)
        return;
    char* block = new char[n + 1];
    memcpy(block, c_str(), m_nLength + 1);
    delete[] m_pData;
    m_pData = block;
    m_nCapacity = n;
}

void CString::SetLength(size_t n)
{
    // n must not exceed the capacity, since the zero is written at m_pData[n]. Without a block n
    // has to be 0.
    m_nLength = n;
    if (m_pData)
        m_pData[n] = '\0';
}

bool CString::Equals(const CString& other) const
{
    return m_nLength == other.m_nLength && memcmp(c_str(), other.c_str(), m_nLength) == 0;
}

int CString::Compare(const CString& other) const
{
    return mbcs::Compare(c_str(), m_nLength, other.c_str(), other.m_nLength, CP_ACP);
}

int CString::Find(char c) const
{
    return ToIndex(mbcs::FindChar(c_str(), m_nLength, c, CP_ACP));
}

int CString::Find(const char* psz) const
{
    return ToIndex(mbcs::FindText(c_str(), m_nLength, psz, strlen(psz), CP_ACP));
}

int CString::ReverseFind(char c) const
{
    return ToIndex(mbcs::FindLastChar(c_str(), m_nLength, c, CP_ACP));
}

CString CString::Left(int n) const
{
    size_t count = Count(n);
    return CString(c_str(), static_cast<int>(count < m_nLength ? count : m_nLength));
}

CString CString::Mid(int first) const
{
    size_t from = Count(first);
    if (from >= m_nLength)
        return CString();
    return CString(c_str() + from, static_cast<int>(m_nLength - from));
}

CString CString::Mid(int first, int n) const
{
    // A negative start counts as 0 and does not shorten n: Mid(-2, 3) of "abcdef" is "abc".
    size_t from = Count(first);
    if (from >= m_nLength)
        return CString();
    size_t count = Count(n);
    // Comparing with what is left avoids a sum that could overflow. Mid(4, 9) of "abcdef" has 2
    // bytes left and gives "ef".
    return CString(c_str() + from, static_cast<int>(count < m_nLength - from ? count : m_nLength - from));
}

CString& CString::TrimLeft()
{
    // White space is single-byte in every ANSI code page, and a lead byte is
    // never white space, so a plain forward scan is character-correct here.
    size_t i = 0;
    while (i < m_nLength && IsCSpace(m_pData[i]))
        ++i;
    if (i > 0) {
        memmove(m_pData, m_pData + i, m_nLength - i);
        SetLength(m_nLength - i);
    }
    return *this;
}

CString& CString::TrimRight(char c)
{
    SetLength(mbcs::TrimTrailing(c_str(), m_nLength, c, CP_ACP));
    return *this;
}

char* CString::GetBuffer(int minLength)
{
    size_t want = Count(minLength);
    // A small minLength never cuts the text.
    if (want < m_nLength)
        want = m_nLength;
    Reserve(want);
    memset(m_pData + m_nLength, 0, want - m_nLength);
    SetLength(want);
    return m_pData;
}

void CString::ReleaseBuffer()
{
    // The zero SetLength put at the end stops strlen, as long as the writer stayed within the
    // requested length.
    SetLength(strlen(c_str()));
}
