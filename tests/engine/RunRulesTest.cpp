// The rules of a run's record of changes as plain functions: the journal's
// layout, what survives a cut or damage, which records may be obeyed, the
// undo decisions, the aside names, volumes and the room message.
#include "engine/JournalCodec.h"
#include "engine/RunRules.h"

#include <gtest/gtest.h>

namespace worklane {
namespace {

const JournalKey kKey = [] {
    JournalKey k;
    for (size_t i = 0; i < kJournalKeySize; ++i)
        k.bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return k;
}();
const RunId kRun = [] {
    RunId r;
    for (size_t i = 0; i < kRunIdSize; ++i)
        r.bytes[i] = static_cast<uint8_t>(0xA0 + i);
    return r;
}();
const RegPlace kTamboril{RegRoot::LocalMachine, "SOFTWARE\\tamboril"};
const ValueSet kValue{kTamboril, true, "Version", true, REG_BINARY, std::string("\x00\x01\xff", 3)};
const SetAside kAside{"C:\\P\\readme.txt", "C:\\P\\~wl0000ABCD-1.tmp"};

std::string Journal(const std::vector<Change>& changes, const JournalKey& key = kKey, const RunId& run = kRun)
{
    std::string bytes = EncodeHeader(key, run);
    DWORD place = 0;
    for (const Change& c : changes)
        bytes += EncodeRecord(key, run, ++place, c);
    return bytes;
}

// Every kind of change comes back as it went in, at its place.
TEST(WorklaneJournal, EveryKindRoundTrips)
{
    const std::vector<SavedKey> tree = {
        {"", {{"", REG_SZ, std::string("default\0", 8)}, {"Bin", REG_BINARY, std::string("\0\0\x7f", 3)}}},
        {"Sub", {}},
        {"Sub\\Deeper", {{"n", REG_DWORD, std::string("\x2a\0\0\0", 4)}}},
    };
    const std::vector<Change> changes = {
        FolderMade{"C:\\P"}, FileMade{"C:\\P\\a.txt"}, kAside, kValue,
        ValueSet{{RegRoot::CurrentUser, "Software\\x"}, false, "", false, REG_NONE, ""},
        KeyMade{kTamboril}, KeyDeleted{kTamboril, tree}, Committed{}, Undone{3},
    };
    DecodedJournal back = DecodeJournal(kKey, Journal(changes));
    ASSERT_EQ(JournalRead::Good, back.read);
    ASSERT_EQ(changes.size(), back.records.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(i + 1, back.records[i].place);
        EXPECT_EQ(EncodeChange(changes[i]), EncodeChange(back.records[i].change)) << "record " << i;
    }
    const auto& deleted = std::get<KeyDeleted>(back.records[6].change);
    ASSERT_EQ(3u, deleted.tree.size());
    EXPECT_EQ("Sub\\Deeper", deleted.tree[2].path);
    EXPECT_EQ(std::string("\x2a\0\0\0", 4), deleted.tree[2].values[0].data);
    EXPECT_EQ(REG_DWORD, deleted.tree[2].values[0].type);
    const auto& value = std::get<ValueSet>(back.records[3].change);
    EXPECT_EQ(RegRoot::LocalMachine, value.key.root);
    EXPECT_EQ(REG_BINARY, value.type);
    EXPECT_TRUE(value.existed);
}

// A journal cut anywhere keeps the records before the cut whole, and one
// record cut short at the end is no damage: it was the last write.
TEST(WorklaneJournal, ACutKeepsTheWholeRecordsBeforeIt)
{
    std::string header = EncodeHeader(kKey, kRun);
    std::string first = EncodeRecord(kKey, kRun, 1, kValue);
    std::string bytes = header + first + EncodeRecord(kKey, kRun, 2, kAside);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        DecodedJournal j = DecodeJournal(kKey, bytes.substr(0, cut));
        if (cut < header.size()) {
            EXPECT_EQ(JournalRead::NotAuthentic, j.read) << "cut at " << cut;
            continue;
        }
        EXPECT_EQ(JournalRead::Good, j.read) << "cut at " << cut;
        EXPECT_EQ(cut < header.size() + first.size() ? 0u : 1u, j.records.size()) << "cut at " << cut;
        EXPECT_EQ(cut < header.size() + first.size() ? header.size() : header.size() + first.size(), j.goodBytes);
    }
}

// What breaks a journal, and what of it is still read.
TEST(WorklaneJournal, DamageCostsOnlyTheRecordsItTouches)
{
    const std::vector<Change> three = {FileMade{"C:\\P\\a"}, FileMade{"C:\\P\\b"}, FileMade{"C:\\P\\c"}};
    const std::string good = Journal(three);
    const std::string header = EncodeHeader(kKey, kRun);
    const std::string r1 = EncodeRecord(kKey, kRun, 1, three[0]);
    const std::string r2 = EncodeRecord(kKey, kRun, 2, three[1]);
    const std::string r3 = EncodeRecord(kKey, kRun, 3, three[2]);
    RunId otherRun = kRun;
    otherRun.bytes[5] ^= 1;
    JournalKey otherKey = kKey;
    otherKey.bytes[0] ^= 1;
    std::string spoiled = good;
    spoiled[header.size() + r1.size() + 14] ^= 0x20;  // inside the second record's body
    std::string sizeSpoiled = good;
    sizeSpoiled[header.size() + r1.size() + 9] ^= 0x7f;  // the second record's size
    struct Case {
        const char* what;
        std::string bytes;
        JournalRead read;
        std::vector<DWORD> places;
    };
    const Case cases[] = {
        {"whole", good, JournalRead::Good, {1, 2, 3}},
        {"a byte of the middle record", spoiled, JournalRead::Damaged, {1, 3}},
        {"the middle record's size", sizeSpoiled, JournalRead::Damaged, {1, 3}},
        {"the middle record missing", header + r1 + r3, JournalRead::Damaged, {1, 3}},
        {"two records swapped", header + r1 + r3 + r2, JournalRead::Damaged, {1, 3}},
        {"a record from another run", header + r1 + EncodeRecord(kKey, otherRun, 2, three[1]) + r3,
         JournalRead::Damaged, {1, 3}},
        {"a record repeated", header + r1 + r1 + r2, JournalRead::Damaged, {1, 2}},
        {"garbage at the end", good + std::string(40, 'x'), JournalRead::Damaged, {1, 2, 3}},
        {"another key", Journal(three, otherKey), JournalRead::NotAuthentic, {}},
        {"the header of another run", EncodeHeader(kKey, otherRun) + r1 + r2, JournalRead::Damaged, {}},
        {"no header", r1 + r2 + r3, JournalRead::NotAuthentic, {}},
        {"empty", "", JournalRead::NotAuthentic, {}},
        {"the earlier layout", std::string("\x09\0\0\0\x12\x34\x56\x78\x01\x01\0\0\0\x01\0\0\0" "1", 18),
         JournalRead::NotAuthentic, {}},
    };
    for (const Case& c : cases) {
        DecodedJournal j = DecodeJournal(kKey, c.bytes);
        EXPECT_EQ(c.read, j.read) << c.what;
        std::vector<DWORD> places;
        for (const Placed& r : j.records)
            places.push_back(r.place);
        EXPECT_EQ(c.places, places) << c.what;
    }
}

// A body must carry exactly its kind's fields, each of its kind's form.
TEST(WorklaneJournal, EveryFieldIsChecked)
{
    auto body = [](BYTE kind, const std::vector<std::string>& fields) {
        std::string out(1, static_cast<char>(kind));
        auto put = [&out](DWORD n) {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<char>(n >> (8 * i)));
        };
        put(static_cast<DWORD>(fields.size()));
        for (const std::string& f : fields) {
            put(static_cast<DWORD>(f.size()));
            out += f;
        }
        return out;
    };
    const std::string four("\x04\0\0\0", 4);
    struct Case { const char* what; std::string body; bool good; };
    const Case cases[] = {
        {"file made", body(2, {"C:\\a"}), true},
        {"file made without its path", body(2, {}), false},
        {"set aside with one field", body(3, {"C:\\a"}), false},
        {"set aside with three", body(3, {"C:\\a", "C:\\b", "C:\\c"}), false},
        {"value", body(4, {"\x01", "S", "1", "n", "0", four, ""}), true},
        {"value with six fields", body(4, {"\x01", "S", "1", "n", "0", four}), false},
        {"value under an unknown root", body(4, {"\x03", "S", "1", "n", "0", four, ""}), false},
        {"value with a flag of 2", body(4, {"\x01", "S", "2", "n", "0", four, ""}), false},
        {"value with a type of 3 bytes", body(4, {"\x01", "S", "1", "n", "0", "abc", ""}), false},
        {"deleted key with a damaged tree", body(6, {"\x02", "S", "junk"}), false},
        {"committed with a field", body(7, {"x"}), false},
        {"undone", body(8, {four}), true},
        {"undone with a short place", body(8, {"\x04"}), false},
        {"an unknown kind", body(9, {}), false},
        {"a count larger than the fields", body(2, {"C:\\a"}).substr(0, 5), false},
        {"bytes after the fields", body(2, {"C:\\a"}) + "x", false},
        {"a field's size past the end", std::string("\x02\x01\0\0\0\xff\xff\xff\x7f", 9), false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        Change change;
        EXPECT_EQ(c.good, DecodeChange(c.body, change)) << c.what;
    }
}

// Only what a run of this engine would record may be obeyed.
TEST(WorklaneJournal, RecordsThatMayNotBeObeyed)
{
    const DWORD run = 0xABCD;
    struct Case { const char* what; Change change; bool good; };
    const Case cases[] = {
        {"a file in a program folder", FileMade{"C:\\Program Files\\Corvalene\\readme.txt"}, true},
        {"a file on a share", FileMade{"\\\\server\\share\\dir\\a.txt"}, true},
        {"a relative path", FileMade{"dir\\a.txt"}, false},
        {"a path with ..", FileMade{"C:\\P\\..\\Windows\\a.txt"}, false},
        {"a path with .", FileMade{"C:\\P\\.\\a.txt"}, false},
        {"an empty part", FileMade{"C:\\P\\\\a.txt"}, false},
        {"a trailing backslash", FolderMade{"C:\\P\\"}, false},
        {"the volume itself", FolderMade{"C:\\"}, false},
        {"a device", FileMade{"C:\\P\\NUL"}, false},
        {"a device with an extension", FileMade{"C:\\P\\aux.txt"}, false},
        {"a numbered device", FileMade{"C:\\P\\com1"}, false},
        {"a name like a device", FileMade{"C:\\P\\com10"}, true},
        {"the long form", FileMade{"\\\\?\\C:\\P\\a.txt"}, false},
        {"a device path", FileMade{"\\\\.\\C:\\a"}, false},
        {"a stream", FileMade{"C:\\P\\a.txt:evil"}, false},
        {"a wildcard", FileMade{"C:\\P\\*"}, false},
        {"a trailing dot", FileMade{"C:\\P\\a."}, false},
        {"too long", FileMade{"C:\\" + std::string(MAX_PATH, 'a')}, false},
        {"the run's own aside name", SetAside{"C:\\P\\readme.txt", "C:\\P\\~wl0000ABCD-12.tmp"}, true},
        {"another run's aside name", SetAside{"C:\\P\\readme.txt", "C:\\P\\~wl0000ABCE-1.tmp"}, false},
        {"an aside in another folder", SetAside{"C:\\windows\\system32\\x.dll", "C:\\P\\~wl0000ABCD-1.tmp"}, false},
        {"a planted file as the aside", SetAside{"C:\\windows\\system32\\x.dll", "C:\\windows\\system32\\evil.dll"},
         false},
        {"an aside name with more after it", SetAside{"C:\\P\\a", "C:\\P\\~wl0000ABCD-1.tmp.dll"}, false},
        {"an aside number with a sign", SetAside{"C:\\P\\a", "C:\\P\\~wl0000ABCD--1.tmp"}, false},
        {"an aside one folder down", SetAside{"C:\\P\\a", "C:\\P\\x\\~wl0000ABCD-1.tmp"}, false},
        {"a value", kValue, true},
        {"a key with an empty part", KeyMade{{RegRoot::LocalMachine, "SOFTWARE\\\\x"}}, false},
        {"a key with a leading backslash", KeyMade{{RegRoot::CurrentUser, "\\Software"}}, false},
        {"the default value with a name", ValueSet{kTamboril, false, "Run", false, REG_SZ, ""}, false},
        {"a saved key with an empty part", KeyDeleted{kTamboril, {{"a\\\\b", {}}}}, false},
        {"a commit", Committed{}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.good, ChangeProblem(c.change, run).empty()) << c.what << ": " << ChangeProblem(c.change, run);
}

TEST(WorklaneJournal, UndoDecisions)
{
    const Change folder = FolderMade{"C:\\P"};
    const Change file = FileMade{"C:\\P\\a.txt"};
    const Change key = KeyMade{kTamboril};
    const Change newValue = ValueSet{kTamboril, true, "Version", false, REG_NONE, ""};
    const Change tree = KeyDeleted{kTamboril, {}};
    const Change commit = Committed{};
    const Change value = kValue;
    const Change aside = kAside;
    struct Case { const char* what; const Change& change; UndoFacts facts; UndoAction action; };
    const Case cases[] = {
        {"created folder there", folder, {true, false, false}, UndoAction::Remove},
        {"created folder never made", folder, {false, false, false}, UndoAction::Nothing},
        {"folder where the original came back", folder, {true, false, true}, UndoAction::Nothing},
        {"created file there", file, {true, false, false}, UndoAction::Remove},
        {"file recorded, killed before the copy", file, {false, false, false}, UndoAction::Nothing},
        {"file where the original came back", file, {true, false, true}, UndoAction::Nothing},
        {"created key there", key, {true, false, false}, UndoAction::Remove},
        {"value that existed", value, {true, false, false}, UndoAction::PutBack},
        {"value that existed, now gone", value, {false, false, false}, UndoAction::PutBack},
        {"new value there", newValue, {true, false, false}, UndoAction::Remove},
        {"new value never set", newValue, {false, false, false}, UndoAction::Nothing},
        {"deleted key", tree, {false, false, false}, UndoAction::PutBack},
        {"aside, place empty", aside, {false, true, false}, UndoAction::MoveBack},
        {"aside, something new in its place", aside, {true, true, false}, UndoAction::Blocked},
        {"rename recorded, never made, or moved back", aside, {true, false, false}, UndoAction::Nothing},
        {"aside removed by hand", aside, {false, false, false}, UndoAction::Lost},
        {"commit", commit, {true, true, false}, UndoAction::Nothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.action, DecideUndo(c.change, c.facts)) << c.what;

    EXPECT_TRUE(RemoveAfterCommit(aside, true));
    EXPECT_FALSE(RemoveAfterCommit(aside, false));
    EXPECT_FALSE(RemoveAfterCommit(file, true));
}

// The system's remove-at-restart list: pairs of names, a removal's second
// one empty; only the run's own removal of the path goes.
TEST(WorklaneJournal, RestartRemovalsTakenBack)
{
    auto pair = [](const std::string& from, const std::string& to) { return from + '\0' + to + '\0'; };
    const std::string a = pair("\\??\\C:\\P\\a.txt", "");
    const std::string b = pair("\\??\\C:\\P\\b.txt", "");
    const std::string rename = pair("\\??\\C:\\P\\a.txt", "\\??\\C:\\P\\c.txt");
    struct Case { const char* what; std::string list; const char* path; bool dropped; std::string after; };
    const Case cases[] = {
        {"the first of two", a + b + '\0', "C:\\P\\a.txt", true, b + '\0'},
        {"the second of two", a + b + '\0', "C:\\P\\b.txt", true, a + '\0'},
        {"the only one", a + '\0', "C:\\P\\a.txt", true, ""},
        {"in other letters", a + '\0', "c:\\p\\A.TXT", true, ""},
        {"a rename of the same file stays", rename + a + '\0', "C:\\P\\a.txt", true, rename + '\0'},
        {"not there", b + '\0', "C:\\P\\a.txt", false, b + '\0'},
        {"a list cut short", "\\??\\C:\\P\\a.txt", "C:\\P\\a.txt", false, "\\??\\C:\\P\\a.txt"},
        {"empty", "", "C:\\P\\a.txt", false, ""},
    };
    for (const Case& c : cases) {
        std::string list = c.list;
        EXPECT_EQ(c.dropped, DropRestartRemoval(list, c.path)) << c.what;
        EXPECT_EQ(c.after, list) << c.what;
    }
}

TEST(WorklaneJournal, AsideNames)
{
    // The aside name stays in the original's folder, with the second argument as eight hex digits:
    // 0xABCD becomes 0000ABCD.
    EXPECT_EQ("C:\\P\\~wl0000ABCD-7.tmp", AsideName("C:\\P\\readme.txt", 0xABCD, 7));
    EXPECT_EQ("C:\\~wl00000001-1.tmp", AsideName("C:\\readme.txt", 1, 1));
    EXPECT_NE(AsideName("C:\\P\\a", 1, 1), AsideName("C:\\P\\a", 1, 2));
    EXPECT_NE(AsideName("C:\\P\\a", 1, 1), AsideName("C:\\P\\a", 2, 1));
    // The folder is 243 characters long. "\x" makes 245, which fits, but the 18 characters of
    // "\~wl00000001-1.tmp" make 261, over MAX_PATH, so the result is empty.
    std::string deep = "C:\\" + std::string(240, 'd');
    EXPECT_EQ("", AsideName(deep + "\\x", 1, 1));
    EXPECT_EQ("", AsideName("nofolder", 1, 1));
}

TEST(WorklaneJournal, VolumesAndRoom)
{
    struct Case { const char* path; const char* volume; };
    // A share gets its closing backslash even when the path has none. A missing server or share
    // name, or a relative path, gives an empty volume.
    const Case volumes[] = {
        {"C:\\Program Files\\Corvalene\\a.txt", "C:\\"},
        {"d:\\x", "d:\\"},
        {"\\\\server\\share\\dir\\a.txt", "\\\\server\\share\\"},
        {"\\\\server\\share", "\\\\server\\share\\"},
        {"\\\\server", ""},
        {"\\\\\\share\\x", ""},
        {"relative\\a.txt", ""},
    };
    for (const Case& c : volumes)
        EXPECT_EQ(c.volume, VolumeOf(c.path)) << c.path;

    struct Size { ULONGLONG bytes; const char* text; };
    // Sizes are cut to one decimal, not rounded: 10 MB and 1023 KB is about 10.999 MB and shows as
    // 10.9. The unit changes at exactly 1024.
    const Size sizes[] = {
        {0, "0 bytes"}, {1, "1 byte"}, {1023, "1023 bytes"}, {1024, "1.0 KB"}, {1536, "1.5 KB"},
        {10 * 1024 * 1024 + 1023 * 1024, "10.9 MB"}, {3ULL << 30, "3.0 GB"}, {5ULL << 40, "5.0 TB"},
    };
    for (const Size& s : sizes)
        EXPECT_EQ(s.text, SizeText(s.bytes)) << s.bytes;

    // The numbers are needed, then free. Needing exactly what is free is enough, so there is no
    // message.
    EXPECT_EQ("", NoRoomText({{"C:\\", 100, 100}, {"D:\\", 0, 0}}));
    // C: needs 10 of 100 and is fine; D: needs 3 GB with 1 GB free, so the message must name D:.
    std::string text = NoRoomText({{"C:\\", 10, 100}, {"D:\\", 3ULL << 30, 1ULL << 30}});
    EXPECT_NE(std::string::npos, text.find("room on D:\\")) << text;
    EXPECT_NE(std::string::npos, text.find("Needed: 3.0 GB\nFree: 1.0 GB")) << text;
    EXPECT_NE(std::string::npos, text.find("No step of the script was carried out")) << text;
}

}  // namespace
}  // namespace worklane
