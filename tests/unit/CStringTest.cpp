// The string class on its own: counted text (zero bytes included), the
// cut and search rules at and past both ends, text taken from the string
// itself, and the writable buffer. Built for Wine and, under the address
// sanitizer, for the host (tests/host).
#include "framework/CString.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <utility>

namespace {

// The whole counted text, zero bytes included.
std::string Bytes(const CString& s)
{
    // The length is passed on because a std::string made from the pointer alone would stop at the
    // first zero byte: "a\0b" would give one byte instead of three.
    return std::string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

TEST(CString, ConstructionCountsEveryByte)
{
    struct Case { const char* what; CString s; std::string bytes; };
    const Case cases[] = {
        {"default", CString(), ""},
        {"null text", CString(nullptr), ""},
        {"text", CString("abc"), "abc"},
        {"counted, with a zero byte", CString("a\0b", 3), std::string("a\0b", 3)},
        {"counted, none", CString("abc", 0), ""},
        {"negative count", CString("abc", -1), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.bytes, Bytes(c.s)) << c.what;
        EXPECT_EQ(c.bytes.empty(), c.s.IsEmpty()) << c.what;
        // The byte just past the counted text must be zero for every row, the empty and null ones
        // included, since c_str() is handed to code that expects terminated text.
        EXPECT_EQ('\0', c.s.c_str()[c.s.GetLength()]) << c.what;
    }
    CString zeros("a\0b", 3);
    EXPECT_EQ(std::string("a\0b", 3), Bytes(CString(zeros)));
    // Copying and joining must go by the count: 3 + 3 bytes give 6, with both zero bytes kept.
    EXPECT_EQ(std::string("a\0ba\0b", 6), Bytes(zeros + zeros));
    EXPECT_EQ('b', zeros[2]);
}

TEST(CString, CutsClampToTheText)
{
    const CString text("C:\\Temp\\a.txt");   // 13 characters
    enum Op { kLeft, kMid, kMidCount };
    struct Case { Op op; int first; int n; const char* result; };
    // kLeft ignores first and kMid ignores n. A negative start counts as 0 without shortening the
    // piece, so Mid(-1, 2) is "C:" and not "C". Mid(3, 4) takes indexes 3 to 6, "Temp". From 8
    // only five characters remain, so a count of 99 gives "a.txt".
    const Case cases[] = {
        {kLeft, 0, -1, ""}, {kLeft, 0, 0, ""}, {kLeft, 0, 2, "C:"}, {kLeft, 0, 13, "C:\\Temp\\a.txt"},
        {kLeft, 0, 99, "C:\\Temp\\a.txt"},
        {kMid, -3, 0, "C:\\Temp\\a.txt"}, {kMid, 3, 0, "Temp\\a.txt"}, {kMid, 12, 0, "t"},
        {kMid, 13, 0, ""}, {kMid, 99, 0, ""},
        {kMidCount, 3, 4, "Temp"}, {kMidCount, -1, 2, "C:"}, {kMidCount, 3, 0, ""}, {kMidCount, 3, -2, ""},
        {kMidCount, 8, 99, "a.txt"}, {kMidCount, 13, 1, ""}, {kMidCount, 99, 2, ""},
    };
    for (const Case& c : cases) {
        // The two forms of Mid differ at n = 0: without a count the rest of the text is taken,
        // with a count of 0 nothing is.
        CString r = c.op == kLeft ? text.Left(c.n) : c.op == kMid ? text.Mid(c.first) : text.Mid(c.first, c.n);
        EXPECT_STREQ(c.result, r) << "op " << c.op << " first " << c.first << " n " << c.n;
        // EXPECT_STREQ stops at the first zero byte, so the length is checked separately to catch
        // a wrong count behind the right text.
        EXPECT_EQ(static_cast<int>(strlen(c.result)), r.GetLength()) << "op " << c.op << " first " << c.first;
    }
    EXPECT_STREQ("C:\\Temp\\a.txt", text);
}

TEST(CString, SearchesTrimsAndComparisons)
{
    struct Find { const char* text; char c; const char* what; int first; int last; int at; };
    // first and last belong to the character c, at to the text what. Empty text is found at 0,
    // even in an empty string, and a text longer than the string is not found (-1).
    const Find finds[] = {
        {"a.b.c", '.', "b.", 1, 3, 2},
        {"a.b.c", 'x', "c", -1, -1, 4},
        {"a.b.c", 'a', "", 0, 0, 0},
        {"", '.', "", -1, -1, 0},
        {"", '.', "x", -1, -1, -1},
        {"abc", 'c', "abcd", 2, 2, -1},
    };
    for (const Find& f : finds) {
        CString s(f.text);
        EXPECT_EQ(f.first, s.Find(f.c)) << f.text;
        EXPECT_EQ(f.last, s.ReverseFind(f.c)) << f.text;
        EXPECT_EQ(f.at, s.Find(f.what)) << f.text << " / " << f.what;
    }
    // A search sees past a zero byte in the text.
    EXPECT_EQ(2, CString("a\0b", 3).Find('b'));

    struct Trim { const char* text; const char* left; const char* right; };
    // TrimLeft removes white space, vertical tab and form feed included. TrimRight removes just
    // the character given, so the space before the backslash in the first row stays, and a string
    // made only of that character becomes empty.
    const Trim trims[] = {
        {" \t\r\n\v\fa b \\", "a b \\", " \t\r\n\v\fa b "},
        {"C:\\Temp\\\\\\", "C:\\Temp\\\\\\", "C:\\Temp"},
        {"\\\\", "\\\\", ""},
        {"   ", "", "   "},
        {"", "", ""},
    };
    for (const Trim& t : trims) {
        // Both trims change the string they are called on, so each works on its own copy.
        CString left(t.text), right(t.text);
        EXPECT_STREQ(t.left, left.TrimLeft()) << t.text;
        EXPECT_EQ(static_cast<int>(strlen(t.left)), left.GetLength()) << t.text;
        EXPECT_STREQ(t.right, right.TrimRight('\\')) << t.text;
        EXPECT_EQ(static_cast<int>(strlen(t.right)), right.GetLength()) << t.text;
    }

    struct Equal { CString a; CString b; bool equal; int order; };
    // Comparison covers the counted bytes: "a" sorts before "a\0", and a difference behind a zero
    // byte still decides, where strcmp would see equal texts.
    const Equal equals[] = {
        {"abc", "abc", true, 0},
        {"abc", "abd", false, -1},
        {"b", "abc", false, 1},
        {"a", CString("a\0", 2), false, -1},
        {CString("a\0b", 3), CString("a\0c", 3), false, -1},
        {"", CString(), true, 0},
    };
    for (const Equal& e : equals) {
        EXPECT_EQ(e.equal, e.a == e.b) << Bytes(e.a) << " vs " << Bytes(e.b);
        EXPECT_EQ(!e.equal, e.a != e.b) << Bytes(e.a) << " vs " << Bytes(e.b);
        int r = e.a.Compare(e.b);
        // Reduces the result to its sign, so a Compare that returned -5 would count as -1: (0) -
        // (1).
        EXPECT_EQ(e.order, (r > 0) - (r < 0)) << Bytes(e.a) << " vs " << Bytes(e.b);
    }
}

TEST(CString, AppendsAndTextTakenFromItself)
{
    CString s("ab");
    s += CString("cd");
    s += "ef";
    // A null pointer appends nothing. The cast selects the overload for text.
    s += static_cast<const char*>(nullptr);
    s += 'g';
    s.Append("h\0i", 3);
    // Seven characters from the steps before plus the three counted ones make 10 bytes.
    EXPECT_EQ(std::string("abcdefgh\0i", 10), Bytes(s));
    EXPECT_STREQ("xab", "x" + CString("ab"));
    EXPECT_STREQ("abx", CString("ab") + "x");

    // Each case starts from "abcdef" and changes it with text from itself.
    struct Case { const char* what; void (*change)(CString&); const char* result; };
    // The text read here may lie in the very buffer being changed. Assigning or appending must not
    // overwrite or free it before it has been copied: with "abcdef", c_str() + 4 points at "ef",
    // which must survive any growth to give "abcdefef". Appending itself twice doubles the length
    // each time, 6 to 12 to 24.
    const Case cases[] = {
        {"copy of itself", [](CString& t) { const CString& same = t; t = same; }, "abcdef"},
        {"its own tail", [](CString& t) { t = t.c_str() + 2; }, "cdef"},
        {"its own middle", [](CString& t) { t = t.Mid(1, 3); }, "bcd"},
        {"appended to itself", [](CString& t) { t += t; }, "abcdefabcdef"},
        {"its own tail appended", [](CString& t) { t += t.c_str() + 4; }, "abcdefef"},
        {"itself appended twice", [](CString& t) { t += t; t += t; }, "abcdefabcdefabcdefabcdef"},
        {"emptied, then appended", [](CString& t) { t.Empty(); t += "x"; }, "x"},
    };
    for (const Case& c : cases) {
        CString t("abcdef");
        c.change(t);
        EXPECT_STREQ(c.result, t) << c.what;
        EXPECT_EQ(static_cast<int>(strlen(c.result)), t.GetLength()) << c.what;
    }

    // Growth one character at a time keeps every earlier one.
    CString grown;
    // A std::string built in step serves as the reference for all 3000 characters.
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        char c = static_cast<char>('a' + i % 26);
        grown += c;
        expected += c;
    }
    EXPECT_EQ(expected, Bytes(grown));

    CString moved(std::move(grown));
    EXPECT_EQ(expected, Bytes(moved));
    // A moved-from string must be empty and still accept new text, which the next assignment
    // checks.
    EXPECT_TRUE(grown.IsEmpty());
    grown = "again";
    EXPECT_STREQ("again", grown);
}

TEST(CString, WritableBuffer)
{
    struct Case { const char* text; int minLength; int lengthWhileOpen; const char* written; const char* released; };
    // While the buffer is open the length is the larger of the text's length and minLength: 10 for
    // "ab" with 10, but 3 for "abc" with 1.
    const Case cases[] = {
        {"", 0, 0, nullptr, ""},
        {"", 10, 10, "hello", "hello"},
        {"ab", 10, 10, nullptr, "ab"},        // padded with zero bytes
        {"abc", 1, 3, nullptr, "abc"},        // never shorter than the text
        {"abc", 4, 4, nullptr, "abc"},        // the length plus one, as a script path is handed out
        {"abcdef", 6, 6, "xy", "xy"},
    };
    for (const Case& c : cases) {
        CString s(c.text);
        char* p = s.GetBuffer(c.minLength);
        ASSERT_NE(nullptr, p) << c.text;
        EXPECT_EQ(c.lengthWhileOpen, s.GetLength()) << c.text << " " << c.minLength;
        // Checks from the end of the old text up to and including the terminator. For "ab" opened
        // with 10 these are bytes 2 to 10.
        for (int i = static_cast<int>(strlen(c.text)); i <= c.lengthWhileOpen; ++i)
            EXPECT_EQ('\0', p[i]) << c.text << " byte " << i;
        if (c.written)
            memcpy(p, c.written, strlen(c.written) + 1);
        // Without an argument the length is taken from the first zero byte, so "xy" written over
        // "abcdef" leaves 2 characters, and the padding after "ab" is dropped again.
        s.ReleaseBuffer();
        EXPECT_STREQ(c.released, s) << c.text << " " << c.minLength;
        EXPECT_EQ(static_cast<int>(strlen(c.released)), s.GetLength()) << c.text << " " << c.minLength;
    }
}

}  // namespace
