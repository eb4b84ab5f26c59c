// The program's 8-bit string in the active ANSI code page, with value
// semantics. Searches, trims and comparisons step over double-byte
// characters whole (see Mbcs.h).
#pragma once
#include <windows.h>
#include <string>

class CString {
public:
    CString() = default;
    CString(const char* psz) : m_s(psz ? psz : "") {}
    CString(const char* p, int n) : m_s(p, static_cast<size_t>(n)) {}
    CString(const std::string& s) : m_s(s) {}

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    operator const char*() const { return m_s.c_str(); }
    const char* c_str() const { return m_s.c_str(); }
    char operator[](int i) const { return m_s[static_cast<size_t>(i)]; }

    CString& operator=(const char* psz) { m_s = psz ? psz : ""; return *this; }
    CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
    CString& operator+=(const char* psz) { if (psz) m_s += psz; return *this; }
    CString& operator+=(char c) { m_s += c; return *this; }
    friend CString operator+(CString a, const CString& b) { a += b; return a; }
    friend CString operator+(CString a, const char* b) { a += b; return a; }
    friend CString operator+(const char* a, const CString& b) { CString r(a); r += b; return r; }

    // Byte-exact equality: no case folding, no normalisation.
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_s != b.m_s; }

    // Character-code comparison in the active code page: <0, 0, >0.
    int Compare(const CString& other) const;

    // Character-wise searches; -1 when absent.
    int Find(char c) const;
    int Find(const char* psz) const;
    int ReverseFind(char c) const;

    CString Left(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int n) const;

    // Leading space, tab, LF, VT, FF and CR go.
    CString& TrimLeft();
    // Every trailing character c goes (character-wise).
    CString& TrimRight(char c);

    // Writable buffer with room for at least minLength characters and the
    // terminating zero. ReleaseBuffer takes the text up to the first zero.
    char* GetBuffer(int minLength);
    void ReleaseBuffer();

private:
    std::string m_s;
};
