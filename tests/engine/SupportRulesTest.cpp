// The rules behind what support staff and deployment tools read: the run
// log's names, which logs go, and its lines; the manifest's lines; the
// installed-programs entry's date and size.
#include "engine/InstallFacts.h"
#include "engine/Manifest.h"
#include "engine/RunLog.h"
#include "engine/Sha256.h"
#include "engine/Sha256Blocks.h"

#include <gtest/gtest.h>

namespace {

using namespace worklane;

SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms)
{
    SYSTEMTIME t = {};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

TEST(RunLogRules, NamesSortByTime)
{
    EXPECT_EQ("Worklane-20270105-031500-123.log", runlog::FileName(At(2027, 1, 5, 3, 15, 0, 123), 0));
    EXPECT_EQ("Worklane-20271231-235959-007-2.log", runlog::FileName(At(2027, 12, 31, 23, 59, 59, 7), 1));
    EXPECT_EQ("Worklane-20270105-031500-123-11.log", runlog::FileName(At(2027, 1, 5, 3, 15, 0, 123), 10));

    struct Case { const char* name; bool runLog; };
    const Case cases[] = {
        {"Worklane-20270105-031500-123.log", true},
        {"worklane-20270105-031500-123.LOG", true},
        {"Worklane-20270105-031500-123-2.log", true},
        {"Worklane-20270105-031500-123-.log", false},
        {"Worklane-20270105-031500-123-x.log", false},
        {"Worklane-20270105-031500-12.log", false},
        {"Worklane-2027010-031500-123.log", false},
        {"Worklane-20270105_031500-123.log", false},
        {"Worklane-20270105-031500-123.txt", false},
        {"Worklane-notes.log", false},
        {"KyInstall.log", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.runLog, runlog::IsRunLogName(c.name)) << c.name;
}

TEST(RunLogRules, TheOldestGoBeyondTheKeptOnes)
{
    struct Case {
        std::vector<std::string> names;
        size_t keep;
        std::vector<std::string> removed;
    };
    const Case cases[] = {
        {{}, 10, {}},
        {{"Worklane-20270105-031500-123.log"}, 1, {}},
        // Listed in any order; other files never go.
        {{"Worklane-20270105-031502-000.log", "notes.txt", "Worklane-20270105-031500-123.log",
          "Worklane-20270104-235959-999.log", "Worklane-old.log"},
         2,
         {"Worklane-20270104-235959-999.log"}},
        // Later runs of the same millisecond come after it, by number.
        {{"Worklane-20270105-031500-123-10.log", "Worklane-20270105-031500-123-2.log",
          "WORKLANE-20270105-031500-123.LOG"},
         1,
         {"WORKLANE-20270105-031500-123.LOG", "Worklane-20270105-031500-123-2.log"}},
        {{"Worklane-20270105-031500-123.log", "Worklane-20270105-031500-124.log"}, 0,
         {"Worklane-20270105-031500-123.log", "Worklane-20270105-031500-124.log"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.removed, runlog::ToRemove(c.names, c.keep)) << c.names.size() << " names, keep " << c.keep;

    std::vector<std::string> eleven;
    for (int i = 0; i < 11; ++i)
        eleven.push_back(runlog::FileName(At(2027, 1, 5, 3, 15, static_cast<WORD>(i), 0), 0));
    EXPECT_EQ(std::vector<std::string>{eleven[0]}, runlog::ToRemove(eleven, runlog::kKeptRuns));
}

TEST(RunLogRules, Lines)
{
    EXPECT_EQ("03:15:00.123  room check\r\n", runlog::Line(At(2027, 1, 5, 3, 15, 0, 123), "room check"));

    Step copy;
    copy.verb = Verb::Copy;
    copy.element = "copy";
    copy.line = 7;
    copy.from = "C:\\dist\\a.txt";
    Failure none;
    Failure why;
    why.reason = "Access denied. (error 5)";
    Failure inUse;
    inUse.reason = "The file C:\\x\\a.txt is in use by another program.";
    struct Case { StepResult result; const Failure* failure; DWORD ms; const char* text; };
    const Case cases[] = {
        {StepResult::Done, &none, 12, "<copy> at line 7, Copying C:\\dist\\a.txt: done in 12 ms"},
        {StepResult::Done, &why, 0, "<copy> at line 7, Copying C:\\dist\\a.txt: done in 0 ms"},
        {StepResult::Failed, &why, 3,
         "<copy> at line 7, Copying C:\\dist\\a.txt: failed in 3 ms: Access denied. (error 5)"},
        {StepResult::Cancelled, &inUse, 40,
         "<copy> at line 7, Copying C:\\dist\\a.txt: stopped by the user in 40 ms (The file C:\\x\\a.txt is in use "
         "by another program.)"},
        {StepResult::Cancelled, &none, 1, "<copy> at line 7, Copying C:\\dist\\a.txt: stopped by the user in 1 ms"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, runlog::StepText(copy, c.result, *c.failure, c.ms));

    EXPECT_EQ("room on C:\\: needs 2,179,072 bytes, 1,034,567,680 free",
              runlog::RoomText({"C:\\", 2179072, 1034567680}));
    EXPECT_EQ("room on D:\\: needs 999 bytes, 998 free: too little", runlog::RoomText({"D:\\", 999, 998}));
    EXPECT_EQ("room on \\\\srv\\share\\: needs 0 bytes, free room not known",
              runlog::RoomText({"\\\\srv\\share\\", 0, ~0ULL}));
}

TEST(RunLogRules, CopyPathOfTheCommandLine)
{
    EXPECT_STREQ("/quiet /log:C:\\a.log", ArgumentsOf("\"C:\\Setup 1\\KyInstall.exe\" /quiet /log:C:\\a.log"));
    struct Case { const char* args; const char* path; };
    const Case cases[] = {
        {"/quiet /install /log:C:\\a.log", "C:\\a.log"},
        {"/quiet /install", ""},
        {"/quiet /install /log:", ""},
        {"/quiet /install /logs:C:\\a.log", ""},
        {"/quiet /install \"/LOG:C:\\My Logs\\a.log\"", "C:\\My Logs\\a.log"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.path, runlog::CopyPathOf(c.args)) << c.args;
    EXPECT_EQ("", runlog::CopyPathOf(nullptr));
}

std::string Hex(char c)
{
    return std::string(64, c);
}

TEST(ManifestRules, Lines)
{
    struct Case {
        std::string text;
        size_t entries;
        const char* problem;  // a part of it, or null
    };
    const Case cases[] = {
        {"", 0, nullptr},
        {"# comment\r\n\r\n" + Hex('a') + " 12 product\\readme.txt\r\n", 1, nullptr},
        {Hex('A') + " 0 name with spaces.txt\n" + Hex('0') + " 4294967296 big.dat", 2, nullptr},
        {Hex('a') + " 12\n", 0, "line 1 of the manifest"},
        {Hex('a') + "  12 a.txt\n", 0, "line 1"},
        {"# one\n" + Hex('g') + " 12 a.txt\n", 0, "line 2"},
        {Hex('a').substr(1) + " 12 a.txt\n", 0, "line 1"},
        {Hex('a') + " 1x a.txt\n", 0, "line 1"},
        {Hex('a') + " 12 C:\\a.txt\n", 0, "line 1"},
        {Hex('a') + " 12 \\a.txt\n", 0, "line 1"},
        {Hex('a') + " 12 A.txt\n" + Hex('b') + " 3 a.TXT\n", 0, "lists a.txt twice"},
    };
    for (const Case& c : cases) {
        std::vector<ManifestEntry> entries;
        std::string problem;
        bool ok = ParseManifest(c.text, entries, problem);
        EXPECT_EQ(c.problem == nullptr, ok) << c.text << "\n" << problem;
        if (c.problem)
            EXPECT_NE(std::string::npos, problem.find(c.problem)) << problem;
        else
            EXPECT_EQ(c.entries, entries.size()) << c.text;
    }

    ManifestEntry entry;
    entry.name = "image\\tipdia.bmp";
    entry.size = 134214;
    for (size_t i = 0; i < kSha256Size; ++i)
        entry.digest[i] = static_cast<uint8_t>(i * 8 + 1);
    std::vector<ManifestEntry> back;
    std::string problem;
    ASSERT_TRUE(ParseManifest(ManifestLine(entry) + "\n", back, problem)) << problem;
    ASSERT_EQ(1u, back.size());
    EXPECT_EQ(entry.name, back[0].name);
    EXPECT_EQ(entry.size, back[0].size);
    EXPECT_EQ(0, memcmp(entry.digest, back[0].digest, kSha256Size));
    EXPECT_EQ("0109", ManifestLine(entry).substr(0, 4));
}

TEST(ManifestRules, DamagedReasonsNameTheFile)
{
    for (Damage d : {Damage::Differs, Damage::NotListed, Damage::Missing}) {
        std::string reason = DamagedReason("product\\readme.txt", d);
        EXPECT_EQ(0u, reason.find("The installation medium is damaged: the file product\\readme.txt ")) << reason;
    }
}

// The processor's SHA instructions (taken for whole blocks given at once)
// and the plain code (every block of a stream given byte by byte goes
// through the buffer) agree on every length around the block edges.
TEST(ManifestRules, BothWaysOfHashingAgree)
{
    std::string data;
    uint32_t x = 12345;
    for (int i = 0; i < 4096 + 200; ++i) {
        x = x * 1103515245 + 12345;
        data += static_cast<char>(x >> 24);
    }
    for (size_t size : {size_t(0), size_t(55), size_t(64), size_t(127), size_t(128), size_t(129), size_t(1000),
                        size_t(4096), size_t(4096 + 200)}) {
        uint8_t whole[kSha256Size], bytewise[kSha256Size];
        Sha256 a;
        a.Update(data.data(), size);
        a.Final(whole);
        Sha256 b;
        for (size_t i = 0; i < size; ++i)
            b.Update(data.data() + i, 1);
        b.Final(bytewise);
        EXPECT_EQ(0, memcmp(whole, bytewise, kSha256Size)) << size << " bytes, SHA instructions "
                                                           << (Sha256InstructionsUsed() ? "used" : "not there");
    }
}

TEST(InstallFactsRules, DateSizeAndAsideNames)
{
    EXPECT_EQ("20270105", DateStamp(At(2027, 1, 5, 3, 15, 0, 0)));
    EXPECT_EQ("19991231", DateStamp(At(1999, 12, 31, 23, 59, 59, 999)));

    struct Size { ULONGLONG bytes; DWORD kib; };
    const Size sizes[] = {
        {0, 0}, {1, 1}, {1023, 1}, {1024, 1}, {1025, 2}, {2216750, 2165}, {0xFFFFFFFFULL * 1024, 0xFFFFFFFFUL},
        {0xFFFFFFFFULL * 1024 + 1, 0xFFFFFFFFUL}, {~0ULL, 0xFFFFFFFFUL},
    };
    for (const Size& s : sizes)
        EXPECT_EQ(s.kib, KiBRoundedUp(s.bytes)) << s.bytes;

    struct Name { const char* name; bool aside; };
    const Name names[] = {
        {"~wl0000ABCD-3.tmp", true}, {"~WL1-1.TMP", true}, {"~wl.tmp", false}, {"wl0000ABCD-3.tmp", false},
        {"~wl0000ABCD-3.txt", false}, {"readme.txt", false}, {"", false},
    };
    for (const Name& n : names)
        EXPECT_EQ(n.aside, IsAsideName(n.name)) << n.name;
}

}  // namespace
