/*
 * Turns a run's changes into journal bytes and back. EncodeHeader and EncodeRecord add a tag and a
 * MAC to what they write, with the body coming from EncodeChange through Encoder. DecodeJournal
 * checks the header, then walks the frames with ReadFrame, which hands a body to DecodeChange only
 * once its MAC matches. Both directions share one field format, which Fields writes and TakeFields
 * reads. No state is kept between calls, so the caller supplies the key, the run's id and the
 * place each time.
 */
#include "engine/JournalCodec.h"

#include "engine/Sha256.h"

#include <string.h>

namespace worklane {

namespace {

// Neither array ends in a zero, so both are copied and compared with an explicit length of 4.
const char kHeaderTag[4] = {'W', 'L', 'J', '2'};
const char kRecordTag[4] = {'W', 'L', 'R', '2'};
constexpr size_t kHeaderSize = 4 + kRunIdSize + kSha256Size;
// The body follows at offset 12 and the MAC after it. The smallest frame is a Committed record: 12
// bytes of head, a 5-byte body and a 32-byte MAC, 49 in all.
constexpr size_t kFrameHead = 12;  // tag, place, size

// These numbers are the first byte of a body on disk. A kind put in the middle would shift those
// after it, and journals already written would be read as other changes; a new kind goes at the
// end.
enum Kind : BYTE {
    kFolderMade = 1,
    kFileMade,
    kSetAside,
    kValueSet,
    kKeyMade,
    kKeyDeleted,
    kCommitted,
    kUndone,
    kRemovedAtRestart,
};

// Built by shifts, so the layout does not depend on the machine's byte order: 300 (0x12C) becomes
// 2C 01 00 00.
void PutNumber(std::string& out, DWORD n)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

// The caller must have checked that four bytes lie at this offset; nothing is checked here.
DWORD NumberAt(const std::string& in, size_t at)
{
    DWORD n = 0;
    // Each char goes through BYTE first. A signed char holding 0xFF would otherwise widen to
    // 0xFFFFFFFF and set the higher bits too.
    for (int i = 0; i < 4; ++i)
        n |= static_cast<DWORD>(static_cast<BYTE>(in[at + i])) << (8 * i);
    return n;
}

std::string NumberText(DWORD n)
{
    std::string s;
    PutNumber(s, n);
    return s;
}

// A list of fields: their count, then each one's size and bytes.
std::string Fields(const std::vector<std::string>& fields)
{
    std::string out;
    PutNumber(out, static_cast<DWORD>(fields.size()));
    for (const std::string& f : fields) {
        PutNumber(out, static_cast<DWORD>(f.size()));
        out += f;
    }
    return out;
}

// Exactly count fields and nothing after them.
bool TakeFields(const std::string& in, size_t at, size_t count, std::vector<std::string>& fields)
{
    if (in.size() < at || in.size() - at < 4 || NumberAt(in, at) != count)
        return false;
    at += 4;
    fields.clear();
    // On failure fields may hold the ones read so far, so a caller may use it only after true.
    for (size_t i = 0; i < count; ++i) {
        if (in.size() - at < 4)
            return false;
        DWORD size = NumberAt(in, at);
        at += 4;
        // Compared by subtraction, which cannot wrap because at never passes in.size(). Adding at
        // to a size read from the bytes could wrap where size_t has 32 bits.
        if (in.size() - at < size)
            return false;
        fields.push_back(in.substr(at, size));
        at += size;
    }
    return at == in.size();
}

// A list of any length (a saved tree's parts); bounded by the bytes it
// lies in, since every field takes at least its four size bytes.
bool TakeList(const std::string& in, std::vector<std::string>& fields)
{
    if (in.size() < 4)
        return false;
    DWORD count = NumberAt(in, 0);
    // Of 16 bytes, 12 are left after the count, enough for at most 3 fields, so a count of 4 is
    // refused before any field is read.
    if (count > (in.size() - 4) / 4)
        return false;
    return TakeFields(in, 0, count, fields);
}

bool TakeNumber(const std::string& field, DWORD& n)
{
    if (field.size() != 4)
        return false;
    n = NumberAt(field, 0);
    return true;
}

bool TakeFlag(const std::string& field, bool& flag)
{
    if (field != "0" && field != "1")
        return false;
    flag = field == "1";
    return true;
}

// The byte is compared with the two roots before the cast, so no other value gets into a RegRoot.
bool TakeRoot(const std::string& field, RegRoot& root)
{
    if (field.size() != 1 || (field[0] != static_cast<char>(RegRoot::LocalMachine) &&
                              field[0] != static_cast<char>(RegRoot::CurrentUser)))
        return false;
    root = static_cast<RegRoot>(field[0]);
    return true;
}

std::string RootField(RegRoot root)
{
    return std::string(1, static_cast<char>(root));
}

// Nests three levels of Fields: the tree lists its keys, a key lists its path and then its values,
// and a value lists its name, type and data. A key with two values is a list of three fields, one
// without values a list of one.
std::string EncodeTree(const std::vector<SavedKey>& keys)
{
    std::vector<std::string> parts;
    for (const SavedKey& key : keys) {
        std::vector<std::string> values{key.path};
        for (const SavedValue& v : key.values)
            values.push_back(Fields({v.name, NumberText(v.type), v.data}));
        parts.push_back(Fields(values));
    }
    return Fields(parts);
}

bool DecodeTree(const std::string& bytes, std::vector<SavedKey>& keys)
{
    std::vector<std::string> parts;
    if (!TakeList(bytes, parts))
        return false;
    keys.clear();
    for (const std::string& part : parts) {
        std::vector<std::string> values;
        // The path is a field of its own, so even a key without values has one field; an empty
        // list is no key.
        if (!TakeList(part, values) || values.empty())
            return false;
        SavedKey key;
        key.path = values[0];
        for (size_t i = 1; i < values.size(); ++i) {
            std::vector<std::string> v;
            SavedValue value;
            if (!TakeFields(values[i], 0, 3, v) || !TakeNumber(v[1], value.type))
                return false;
            value.name = v[0];
            value.data = v[2];
            key.values.push_back(std::move(value));
        }
        keys.push_back(std::move(key));
    }
    return true;
}

// The order of the fields in each Body call is the layout that DecodeChange reads by index, so the
// two must change together.
struct Encoder {
    std::string operator()(const FolderMade& c) const { return Body(kFolderMade, {c.path}); }
    std::string operator()(const FileMade& c) const { return Body(kFileMade, {c.path}); }
    std::string operator()(const SetAside& c) const { return Body(kSetAside, {c.path, c.aside}); }
    std::string operator()(const ValueSet& c) const
    {
        // All seven fields are written even when there is no name or no earlier value, because
        // DecodeChange expects exactly seven and tells these cases apart by the two flags.
        return Body(kValueSet, {RootField(c.key.root), c.key.subkey, c.hasName ? "1" : "0", c.name,
                                c.existed ? "1" : "0", NumberText(c.type), c.data});
    }
    std::string operator()(const KeyMade& c) const { return Body(kKeyMade, {RootField(c.key.root), c.key.subkey}); }
    std::string operator()(const KeyDeleted& c) const
    {
        return Body(kKeyDeleted, {RootField(c.key.root), c.key.subkey, EncodeTree(c.tree)});
    }
    std::string operator()(const RemovedAtRestart& c) const { return Body(kRemovedAtRestart, {c.path}); }
    std::string operator()(const Committed&) const { return Body(kCommitted, {}); }
    std::string operator()(const Undone& c) const { return Body(kUndone, {NumberText(c.place)}); }

    static std::string Body(Kind kind, const std::vector<std::string>& fields)
    {
        return std::string(1, static_cast<char>(kind)) + Fields(fields);
    }
};

void Mac(const JournalKey& key, const std::string& data, uint8_t mac[kSha256Size])
{
    HmacSha256(key.bytes, sizeof key.bytes, data.data(), data.size(), mac);
}

// The run's id is under the MAC but not stored in the frame; the reader supplies the one from the
// header. Writer and reader both build the input here, so they agree on its layout.
std::string RecordMacInput(const RunId& run, DWORD place, const std::string& body)
{
    std::string in(reinterpret_cast<const char*>(run.bytes), sizeof run.bytes);
    PutNumber(in, place);
    PutNumber(in, static_cast<DWORD>(body.size()));
    return in + body;
}

// The record whose frame starts at at, when it is whole and authentic.
enum class Frame { Good, Cut, Bad };

// Needs at to be no greater than bytes.size(). Cut means that the bytes end before the frame seems
// to; Bad means that the tag, the MAC or the body is wrong. end and out.place are set only with
// Good.
Frame ReadFrame(const JournalKey& key, const RunId& run, const std::string& bytes, size_t at, Placed& out,
                size_t& end)
{
    size_t left = bytes.size() - at;
    // Too short for a head, so as much of the tag as is there decides: three last bytes "WLR" are
    // Cut, any other three are Bad.
    if (left < kFrameHead)
        return memcmp(bytes.data() + at, kRecordTag, left < 4 ? left : 4) == 0 ? Frame::Cut : Frame::Bad;
    if (memcmp(bytes.data() + at, kRecordTag, 4) != 0)
        return Frame::Bad;
    DWORD place = NumberAt(bytes, at + 4);
    DWORD size = NumberAt(bytes, at + 8);
    // The first test keeps the subtraction in the second from going below zero. A spoiled size
    // that is too large also gives Cut, and DecodeJournal then goes by whether a good record
    // follows.
    if (size > left - kFrameHead || left - kFrameHead - size < kSha256Size)
        return Frame::Cut;
    std::string body = bytes.substr(at + kFrameHead, size);
    uint8_t mac[kSha256Size];
    Mac(key, RecordMacInput(run, place, body), mac);
    // The MAC is compared first and || stops there on a mismatch, so DecodeChange runs only on an
    // authentic body. An authentic body of an unknown kind is Bad as well.
    if (memcmp(mac, bytes.data() + at + kFrameHead + size, kSha256Size) != 0 || !DecodeChange(body, out.change))
        return Frame::Bad;
    out.place = place;
    end = at + kFrameHead + size + kSha256Size;
    return Frame::Good;
}

}  // namespace

// Bytes 01 02 03 04 give 0x04030201.
DWORD RunId::Short() const
{
    return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
           (static_cast<DWORD>(bytes[3]) << 24);
}

std::string EncodeChange(const Change& change)
{
    return std::visit(Encoder(), change);
}

// change is assigned only after all of its fields have been read, so it keeps its old value on
// false. The fields start at offset 1, after the kind byte.
bool DecodeChange(const std::string& body, Change& change)
{
    if (body.empty())
        return false;
    std::vector<std::string> f;
    switch (static_cast<BYTE>(body[0])) {
    case kFolderMade:
        if (!TakeFields(body, 1, 1, f))
            return false;
        change = FolderMade{f[0]};
        return true;
    case kFileMade:
        if (!TakeFields(body, 1, 1, f))
            return false;
        change = FileMade{f[0]};
        return true;
    case kSetAside:
        if (!TakeFields(body, 1, 2, f))
            return false;
        change = SetAside{f[0], f[1]};
        return true;
    case kValueSet: {
        ValueSet v;
        // TakeFields must come first: f has its seven elements only once it succeeds, and the
        // tests after it index into them.
        if (!TakeFields(body, 1, 7, f) || !TakeRoot(f[0], v.key.root) || !TakeFlag(f[2], v.hasName) ||
            !TakeFlag(f[4], v.existed) || !TakeNumber(f[5], v.type))
            return false;
        v.key.subkey = f[1];
        v.name = f[3];
        v.data = f[6];
        change = std::move(v);
        return true;
    }
    case kKeyMade: {
        KeyMade k;
        if (!TakeFields(body, 1, 2, f) || !TakeRoot(f[0], k.key.root))
            return false;
        k.key.subkey = f[1];
        change = std::move(k);
        return true;
    }
    case kKeyDeleted: {
        KeyDeleted k;
        if (!TakeFields(body, 1, 3, f) || !TakeRoot(f[0], k.key.root) || !DecodeTree(f[2], k.tree))
            return false;
        k.key.subkey = f[1];
        change = std::move(k);
        return true;
    }
    case kRemovedAtRestart:
        if (!TakeFields(body, 1, 1, f))
            return false;
        change = RemovedAtRestart{f[0]};
        return true;
    case kCommitted:
        // No fields still means a count of 0 on disk, so this body is five bytes long.
        if (!TakeFields(body, 1, 0, f))
            return false;
        change = Committed{};
        return true;
    case kUndone: {
        Undone u;
        if (!TakeFields(body, 1, 1, f) || !TakeNumber(f[0], u.place))
            return false;
        change = u;
        return true;
    }
    default:
        return false;
    }
}

std::string EncodeHeader(const JournalKey& key, const RunId& run)
{
    std::string header(kHeaderTag, 4);
    header.append(reinterpret_cast<const char*>(run.bytes), sizeof run.bytes);
    uint8_t mac[kSha256Size];
    Mac(key, header, mac);
    return header.append(reinterpret_cast<const char*>(mac), sizeof mac);
}

// The caller picks the place. DecodeJournal expects 1 for the first record and one more for each
// that follows, and counts a gap as damage.
std::string EncodeRecord(const JournalKey& key, const RunId& run, DWORD place, const Change& change)
{
    std::string body = EncodeChange(change);
    std::string out(kRecordTag, 4);
    PutNumber(out, place);
    PutNumber(out, static_cast<DWORD>(body.size()));
    out += body;
    uint8_t mac[kSha256Size];
    Mac(key, RecordMacInput(run, place, body), mac);
    return out.append(reinterpret_cast<const char*>(mac), sizeof mac);
}

// After a record that does not authenticate, the next one is looked for
// at every later record tag: one spoiled record costs only itself. A run
// of bytes that holds no good record up to the end is the last write, cut
// short by the end of its process (or of the machine): its change was
// never made, since a record goes out before its change.
DecodedJournal DecodeJournal(const JournalKey& key, const std::string& bytes)
{
    DecodedJournal journal;
    // Returning here or after the MAC test leaves read at NotAuthentic and records empty.
    if (bytes.size() < kHeaderSize || bytes.size() > kMostJournalBytes || memcmp(bytes.data(), kHeaderTag, 4) != 0)
        return journal;
    uint8_t mac[kSha256Size];
    Mac(key, bytes.substr(0, 4 + kRunIdSize), mac);
    if (memcmp(mac, bytes.data() + 4 + kRunIdSize, kSha256Size) != 0)
        return journal;
    // Taken over only after the MAC matched, since the records below are checked with this id.
    memcpy(journal.run.bytes, bytes.data() + 4, kRunIdSize);
    journal.read = JournalRead::Good;
    journal.goodBytes = kHeaderSize;
    size_t at = kHeaderSize;
    DWORD last = 0;
    while (at < bytes.size()) {
        Placed record;
        size_t end = 0;
        Frame frame = ReadFrame(key, journal.run, bytes, at, record, end);
        // Places must rise. An authentic frame that appears again has a place not above last and
        // is treated like a spoiled one, so no place is listed twice.
        if (frame == Frame::Good && record.place > last) {
            // Places 1, 2, 4 count one damage for the missing 3. If instead the bytes of record 2
            // are spoiled where they lie, two are counted: the stretch skipped, and the gap seen
            // at record 3.
            if (record.place != last + 1)
                ++journal.damaged;
            last = record.place;
            journal.records.push_back(std::move(record));
            journal.goodBytes = at = end;
            continue;
        }
        // Looks for the next good record after this one.
        size_t next = at + 1;
        bool found = false;
        while (!found && next + 4 <= bytes.size()) {
            if (memcmp(bytes.data() + next, kRecordTag, 4) != 0) {
                ++next;
                continue;
            }
            Placed probe;
            size_t probeEnd = 0;
            // The tag alone proves nothing, as a body may contain the same four bytes. Only a
            // frame whose MAC matches and whose place is still to come ends the search.
            if (ReadFrame(key, journal.run, bytes, next, probe, probeEnd) == Frame::Good && probe.place > last)
                found = true;
            else
                ++next;
        }
        if (!found) {
            // A Cut tail is not counted, so a journal that merely ends in an unfinished write
            // still reads as Good. goodBytes stays at the end of the last good record.
            if (frame == Frame::Bad || (frame == Frame::Good && record.place <= last))
                ++journal.damaged;
            break;
        }
        ++journal.damaged;
        // The probe is dropped and the loop reads the same frame again, so the gap test and
        // goodBytes are handled in one place.
        at = next;
    }
    if (journal.damaged)
        journal.read = JournalRead::Damaged;
    return journal;
}

}  // namespace worklane
