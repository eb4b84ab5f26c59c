// The program's 8-bit string in the active ANSI code page, with value
// semantics. Searches, trims and comparisons step over double-byte
// characters whole (see Mbcs.h). The text is counted, not merely
// zero-terminated: it may hold zero bytes, and every operation but
// ReleaseBuffer takes them as part of it.
#pragma once
#include <windows.h>
#include <cstddef>

class CString {
public:
    CString() = default;
    CString(const char* psz);
    CString(const char* p, int n);
    CString(const CString& s);
    CString(CString&& s) noexcept;
    ~CString();

    int GetLength() const { return static_cast<int>(m_nLength); }
    bool IsEmpty() const { return m_nLength == 0; }
    void Empty();
    operator const char*() const { return c_str(); }
    const char* c_str() const { return m_pData ? m_pData : ""; }
    char operator[](int i) const { return c_str()[i]; }

    CString& operator=(const CString& s);
    CString& operator=(CString&& s) noexcept;
    CString& operator=(const char* psz);
    CString& operator+=(const CString& s) { return Append(s.c_str(), s.GetLength()); }
    CString& operator+=(const char* psz);
    CString& operator+=(char c) { return Append(&c, 1); }
    // The n bytes at p, zero bytes included.
    CString& Append(const char* p, int n);
    friend CString operator+(CString a, const CString& b) { a += b; return a; }
    friend CString operator+(CString a, const char* b) { a += b; return a; }
    friend CString operator+(const char* a, const CString& b) { CString r(a); r += b; return r; }

    // Byte-exact equality: no case folding, no normalisation.
    friend bool operator==(const CString& a, const CString& b) { return a.Equals(b); }
    friend bool operator!=(const CString& a, const CString& b) { return !a.Equals(b); }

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
    // terminating zero. A shorter text is first padded with zero bytes to
    // minLength. ReleaseBuffer takes the text up to the first zero.
    char* GetBuffer(int minLength);
    void ReleaseBuffer();

private:
    bool Equals(const CString& other) const;
    void Assign(const char* p, size_t n);
    // Room for n characters and the zero; the text is kept.
    void Reserve(size_t n);
    void SetLength(size_t n);

    // Null until the first character; then m_nCapacity characters and the
    // zero after them.
    char* m_pData = nullptr;
    size_t m_nLength = 0;
    size_t m_nCapacity = 0;
};
