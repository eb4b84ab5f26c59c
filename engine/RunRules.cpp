#include "engine/RunRules.h"

#include "engine/EngineTexts.h"
#include "engine/ScriptRules.h"

namespace worklane {

namespace {

void PutNumber(std::string& out, DWORD n)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}

bool TakeNumber(const std::string& in, size_t& at, DWORD& n)
{
    if (at > in.size() || in.size() - at < 4)
        return false;
    n = 0;
    for (int i = 0; i < 4; ++i)
        n |= static_cast<DWORD>(static_cast<BYTE>(in[at + i])) << (8 * i);
    at += 4;
    return true;
}

// FNV-1a: enough to tell a record written whole from one cut or spoiled.
DWORD Checksum(const char* data, size_t size)
{
    DWORD h = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        h ^= static_cast<BYTE>(data[i]);
        h *= 16777619u;
    }
    return h;
}

bool TakeFields(const std::string& in, size_t at, std::vector<std::string>& fields)
{
    DWORD count = 0;
    if (!TakeNumber(in, at, count))
        return false;
    fields.clear();
    for (DWORD i = 0; i < count; ++i) {
        DWORD size = 0;
        if (!TakeNumber(in, at, size) || in.size() - at < size)
            return false;
        fields.push_back(in.substr(at, size));
        at += size;
    }
    return at == in.size();
}

}  // namespace

std::string EncodeFields(const std::vector<std::string>& fields)
{
    std::string out;
    PutNumber(out, static_cast<DWORD>(fields.size()));
    for (const std::string& f : fields) {
        PutNumber(out, static_cast<DWORD>(f.size()));
        out += f;
    }
    return out;
}

bool DecodeFields(const std::string& bytes, std::vector<std::string>& fields)
{
    return TakeFields(bytes, 0, fields);
}

std::string EncodeRecord(const Record& record)
{
    std::string body(1, static_cast<char>(record.change));
    body += EncodeFields(record.fields);
    std::string out;
    PutNumber(out, static_cast<DWORD>(body.size()));
    PutNumber(out, Checksum(body.data(), body.size()));
    return out + body;
}

std::vector<Record> DecodeRecords(const std::string& bytes)
{
    std::vector<Record> records;
    size_t at = 0;
    while (at < bytes.size()) {
        DWORD size = 0, sum = 0;
        if (!TakeNumber(bytes, at, size) || !TakeNumber(bytes, at, sum) || size == 0 || bytes.size() - at < size)
            break;
        std::string body = bytes.substr(at, size);
        if (Checksum(body.data(), body.size()) != sum)
            break;
        Record r;
        r.change = static_cast<Change>(body[0]);
        if (r.change < Change::Start || r.change > Change::Commit || !TakeFields(body, 1, r.fields))
            break;
        records.push_back(std::move(r));
        at += size;
    }
    return records;
}

std::string EncodeKeyTree(const std::vector<SavedKey>& keys)
{
    std::vector<std::string> parts;
    for (const SavedKey& key : keys) {
        std::vector<std::string> values{key.path};
        for (const SavedValue& v : key.values)
            values.push_back(EncodeFields({v.name, std::to_string(v.type), v.data}));
        parts.push_back(EncodeFields(values));
    }
    return EncodeFields(parts);
}

bool DecodeKeyTree(const std::string& bytes, std::vector<SavedKey>& keys)
{
    std::vector<std::string> parts;
    if (!DecodeFields(bytes, parts))
        return false;
    keys.clear();
    for (const std::string& part : parts) {
        std::vector<std::string> values;
        if (!DecodeFields(part, values) || values.empty())
            return false;
        SavedKey key;
        key.path = values[0];
        for (size_t i = 1; i < values.size(); ++i) {
            std::vector<std::string> v;
            if (!DecodeFields(values[i], v) || v.size() != 3)
                return false;
            key.values.push_back({v[0], static_cast<DWORD>(strtoul(v[1].c_str(), nullptr, 10)), v[2]});
        }
        keys.push_back(std::move(key));
    }
    return true;
}

UndoAction DecideUndo(const Record& record, bool exists, bool asideExists)
{
    switch (record.change) {
    case Change::Folder:
    case Change::File:
    case Change::Key:
        return exists ? UndoAction::Remove : UndoAction::Nothing;
    case Change::Value:
        if (record.fields.size() > 4 && record.fields[4] == "1")
            return UndoAction::PutBack;
        return exists ? UndoAction::Remove : UndoAction::Nothing;
    case Change::KeyTree:
        return UndoAction::PutBack;
    case Change::Aside:
        // The rename is recorded before it is made: with the original still
        // in place and nothing aside, it never happened.
        if (asideExists)
            return exists ? UndoAction::Blocked : UndoAction::MoveBack;
        return exists ? UndoAction::Nothing : UndoAction::Lost;
    case Change::Start:
    case Change::Commit:
        break;
    }
    return UndoAction::Nothing;
}

bool RemoveAfterCommit(Change change, bool asideExists)
{
    return change == Change::Aside && asideExists;
}

std::string AsideName(const std::string& path, DWORD run, DWORD n)
{
    std::string folder = FolderOf(path);
    if (folder.empty())
        return std::string();
    char name[40];
    wsprintfA(name, "~wl%08lX-%lu.tmp", static_cast<unsigned long>(run), static_cast<unsigned long>(n));
    std::string aside = folder + (folder.back() == '\\' ? "" : "\\") + name;
    return aside.size() < MAX_PATH ? aside : std::string();
}

std::string VolumeOf(const std::string& fullPath)
{
    if (fullPath.size() >= 3 && fullPath[1] == ':' && fullPath[2] == '\\' && IsCharAlphaA(fullPath[0]))
        return fullPath.substr(0, 3);
    if (fullPath.size() < 5 || fullPath[0] != '\\' || fullPath[1] != '\\')
        return std::string();
    size_t server = fullPath.find('\\', 2);
    if (server == std::string::npos || server == 2)
        return std::string();
    size_t share = fullPath.find('\\', server + 1);
    if (share == server + 1)
        return std::string();
    if (share == std::string::npos)
        return fullPath + "\\";
    return fullPath.substr(0, share + 1);
}

std::string SizeText(ULONGLONG bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + Say(bytes == 1 ? EngineText::Byte : EngineText::Bytes);
    const char* units[] = {"KB", "MB", "GB", "TB"};
    ULONGLONG scale = 1024;
    int unit = 0;
    while (unit < 3 && bytes >= scale * 1024) {
        scale *= 1024;
        ++unit;
    }
    // In tenths, cut rather than rounded.
    ULONGLONG tenths = bytes * 10 / scale;
    return std::to_string(tenths / 10) + Say(EngineText::DecimalPoint) + std::to_string(tenths % 10) + " " +
           units[unit];
}

std::string NoRoomText(const std::vector<VolumeRoom>& volumes)
{
    for (const VolumeRoom& v : volumes) {
        if (v.needed <= v.free)
            continue;
        return Say(EngineText::NoRoomBefore) + v.volume + Say(EngineText::NoRoomAfter) +
               Say(EngineText::NoRoomNeeded) + SizeText(v.needed) + Say(EngineText::NoRoomFree) + SizeText(v.free) +
               Say(EngineText::NoRoomEnd);
    }
    return std::string();
}

}  // namespace worklane
