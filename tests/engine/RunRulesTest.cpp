// The rules of a run's record of changes as plain functions: the journal's
// layout and what survives a cut, the undo decisions, the aside names,
// volumes and the room message.
#include "engine/RunRules.h"

#include <gtest/gtest.h>

namespace worklane {
namespace {

// The length is given because the data begins with a zero byte, which would otherwise end the
// string at once.
const Record kValue{Change::Value,
                    {"HKLM", "SOFTWARE\\tamboril", "1", "Version", "1", "3", std::string("\x00\x01\xff", 3)}};
const Record kAside{Change::Aside, {"C:\\P\\readme.txt", "C:\\P\\~wl0000ABCD-1.tmp"}};

// A record cut anywhere, or with any byte spoiled, is dropped with
// everything after it; the records before it stay whole.
TEST(WorklaneJournal, RecordsSurviveOnlyWhole)
{
    std::string first = EncodeRecord(kValue);
    std::string second = EncodeRecord(kAside);
    std::string bytes = first + second;
    std::vector<Record> whole = DecodeRecords(bytes);
    ASSERT_EQ(2u, whole.size());
    EXPECT_EQ(Change::Value, whole[0].change);
    EXPECT_EQ(kValue.fields, whole[0].fields);
    EXPECT_EQ(kAside.fields, whole[1].fields);

    // A cut exactly at first.size() leaves the first record whole, so 1 is expected from there on;
    // one byte less gives 0.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        size_t expected = cut < first.size() ? 0 : 1;
        EXPECT_EQ(expected, DecodeRecords(bytes.substr(0, cut)).size()) << "cut at " << cut;
    }
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::string spoiled = bytes;
        // Flipping one bit changes the byte whatever its value was.
        spoiled[at] = static_cast<char>(spoiled[at] ^ 0x20);
        // Damage in the first record also costs the intact second one, because decoding stops at
        // the first bad record.
        size_t expected = at < first.size() ? 0 : 1;
        EXPECT_EQ(expected, DecodeRecords(spoiled).size()) << "byte " << at;
    }
    // A run of zero bytes must not pass for an empty record.
    EXPECT_TRUE(DecodeRecords(std::string(8, '\0')).empty());
}

// The keys cover the root with its unnamed default value, a key without values and a nested key.
// The data holds zero bytes, so lengths must be stored rather than found by a terminator.
TEST(WorklaneJournal, KeyTreeRoundTrip)
{
    std::vector<SavedKey> keys = {
        {"", {{"", REG_SZ, std::string("default\0", 8)}, {"Bin", REG_BINARY, std::string("\0\0\x7f", 3)}}},
        {"Sub", {}},
        {"Sub\\Deeper", {{"n", REG_DWORD, std::string("\x2a\0\0\0", 4)}}},
    };
    std::vector<SavedKey> back;
    ASSERT_TRUE(DecodeKeyTree(EncodeKeyTree(keys), back));
    // The sizes are asserted before the loops, which index both lists by the same number.
    ASSERT_EQ(keys.size(), back.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].path, back[i].path);
        ASSERT_EQ(keys[i].values.size(), back[i].values.size()) << keys[i].path;
        for (size_t j = 0; j < keys[i].values.size(); ++j) {
            EXPECT_EQ(keys[i].values[j].name, back[i].values[j].name);
            EXPECT_EQ(keys[i].values[j].type, back[i].values[j].type);
            EXPECT_EQ(keys[i].values[j].data, back[i].values[j].data);
        }
    }
    std::string bytes = EncodeKeyTree(keys);
    // A tree one byte short is refused as a whole, unlike the journal, where the records before
    // the cut are kept.
    EXPECT_FALSE(DecodeKeyTree(bytes.substr(0, bytes.size() - 1), back));
    EXPECT_FALSE(DecodeKeyTree("junk", back));
}

// Each case gives a record, whether the thing it names exists now, and whether the file set aside
// exists. An undo may meet a change that was recorded but never made, so several cases expect
// Nothing.
TEST(WorklaneJournal, UndoDecisions)
{
    const Record folder{Change::Folder, {"C:\\P"}};
    const Record file{Change::File, {"C:\\P\\a.txt"}};
    const Record key{Change::Key, {"HKLM", "SOFTWARE\\tamboril"}};
    // Differs from kValue in its last three fields: there was no earlier value, so undoing means
    // removing it, not putting it back.
    const Record newValue{Change::Value, {"HKLM", "SOFTWARE\\tamboril", "1", "Version", "0", "0", ""}};
    const Record tree{Change::KeyTree, {"HKLM", "SOFTWARE\\tamboril", ""}};
    const Record commit{Change::Commit, {}};
    struct Case { const char* what; const Record& record; bool exists; bool aside; UndoAction action; };
    // The four kAside cases cover every pairing. Only the aside file: move it back. Both: Blocked,
    // so the newer file isn't overwritten. Only the original: the rename never happened. Neither:
    // the content is lost.
    const Case cases[] = {
        {"created folder there", folder, true, false, UndoAction::Remove},
        {"created folder never made", folder, false, false, UndoAction::Nothing},
        {"created file there", file, true, false, UndoAction::Remove},
        {"file recorded, killed before the copy", file, false, false, UndoAction::Nothing},
        {"created key there", key, true, false, UndoAction::Remove},
        {"value that existed", kValue, true, false, UndoAction::PutBack},
        {"value that existed, now gone", kValue, false, false, UndoAction::PutBack},
        {"new value there", newValue, true, false, UndoAction::Remove},
        {"new value never set", newValue, false, false, UndoAction::Nothing},
        {"deleted key", tree, false, false, UndoAction::PutBack},
        {"aside, place empty", kAside, false, true, UndoAction::MoveBack},
        {"aside, something new in its place", kAside, true, true, UndoAction::Blocked},
        {"rename recorded, never made", kAside, true, false, UndoAction::Nothing},
        {"aside removed by hand", kAside, false, false, UndoAction::Lost},
        {"commit", commit, true, true, UndoAction::Nothing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.action, DecideUndo(c.record, c.exists, c.aside)) << c.what;

    // After a commit only a file set aside, and still there, is to be removed; a file the run
    // created must stay.
    EXPECT_TRUE(RemoveAfterCommit(Change::Aside, true));
    EXPECT_FALSE(RemoveAfterCommit(Change::Aside, false));
    EXPECT_FALSE(RemoveAfterCommit(Change::File, true));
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
