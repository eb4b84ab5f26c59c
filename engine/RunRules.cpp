#include "engine/RunRules.h"

#include "engine/EngineTexts.h"
#include "engine/ScriptRules.h"

#include <string.h>

namespace worklane {

namespace {

// The parts of a path between its backslashes, stepping over double-byte
// characters whole (a trail byte may be a backslash's).
std::vector<std::string> Parts(const std::string& text)
{
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size()) {
            parts.back() += text.substr(i, 2);
            ++i;
        } else if (text[i] == '\\') {
            parts.emplace_back();
        } else {
            parts.back() += text[i];
        }
    }
    return parts;
}

bool IsDeviceName(const std::string& part)
{
    std::string base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* device : kDevices) {
        if (lstrcmpiA(base.c_str(), device) == 0)
            return true;
    }
    return base.size() == 4 && (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, base.c_str(), 3, "COM", 3) == 2 ||
                                CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, base.c_str(), 3, "LPT", 3) == 2) &&
           base[3] >= '1' && base[3] <= '9';
}

// A file or folder name: not empty, not "." or "..", no character a name
// may not hold (a colon would name a stream), not ending in a dot or space
// (the system would drop them and mean another name), not a device.
bool IsPlainName(const std::string& part)
{
    if (part.empty() || part.back() == '.' || part.back() == ' ')
        return false;
    for (size_t i = 0; i < part.size(); ++i) {
        BYTE c = static_cast<BYTE>(part[i]);
        if (IsDBCSLeadByte(c) && i + 1 < part.size()) {
            ++i;
            continue;
        }
        if (c < 32 || strchr("<>:\"/|?*", c))
            return false;
    }
    return !IsDeviceName(part);
}

struct Problem {
    DWORD run;
    std::string Path(const std::string& path) const
    {
        return IsPlainFullPath(path) ? std::string() : "\"" + path + "\" is not a plain full path";
    }
    std::string Key(const RegPlace& key) const
    {
        return IsPlainSubkey(key.subkey) ? std::string() : "\"" + KeyText(key) + "\" is not a plain registry key";
    }
    std::string operator()(const FolderMade& c) const { return Path(c.path); }
    std::string operator()(const FileMade& c) const { return Path(c.path); }
    std::string operator()(const SetAside& c) const
    {
        std::string p = Path(c.path);
        if (p.empty() && !IsAsideOf(c.aside, c.path, run))
            p = "\"" + c.aside + "\" is not a name this run would set \"" + c.path + "\" aside under";
        return p;
    }
    std::string operator()(const ValueSet& c) const
    {
        std::string p = Key(c.key);
        if (p.empty() && !c.hasName && !c.name.empty())
            p = "the default value of \"" + KeyText(c.key) + "\" carries a name";
        return p;
    }
    std::string operator()(const KeyMade& c) const { return Key(c.key); }
    std::string operator()(const KeyDeleted& c) const
    {
        std::string p = Key(c.key);
        for (size_t i = 0; p.empty() && i < c.tree.size(); ++i) {
            if (!c.tree[i].path.empty() && !IsPlainSubkey(c.tree[i].path))
                p = "a saved key below \"" + KeyText(c.key) + "\" is not a plain registry key";
        }
        return p;
    }
    std::string operator()(const RemovedAtRestart& c) const { return Path(c.path); }
    std::string operator()(const Committed&) const { return std::string(); }
    std::string operator()(const Undone&) const { return std::string(); }
};

struct Decision {
    const UndoFacts& facts;
    UndoAction Made() const
    {
        if (facts.originalBack)
            return UndoAction::Nothing;
        return facts.exists ? UndoAction::Remove : UndoAction::Nothing;
    }
    UndoAction operator()(const FolderMade&) const { return Made(); }
    UndoAction operator()(const FileMade&) const { return Made(); }
    UndoAction operator()(const KeyMade&) const { return facts.exists ? UndoAction::Remove : UndoAction::Nothing; }
    UndoAction operator()(const ValueSet& c) const
    {
        if (c.existed)
            return UndoAction::PutBack;
        return facts.exists ? UndoAction::Remove : UndoAction::Nothing;
    }
    UndoAction operator()(const KeyDeleted&) const { return UndoAction::PutBack; }
    // The rename is recorded before it is made: with the original still
    // in place and nothing aside, it never happened (or was undone).
    UndoAction operator()(const SetAside&) const
    {
        if (facts.asideExists)
            return facts.exists ? UndoAction::Blocked : UndoAction::MoveBack;
        return facts.exists ? UndoAction::Nothing : UndoAction::Lost;
    }
    UndoAction operator()(const RemovedAtRestart&) const { return UndoAction::TakeBack; }
    UndoAction operator()(const Committed&) const { return UndoAction::Nothing; }
    UndoAction operator()(const Undone&) const { return UndoAction::Nothing; }
};

}  // namespace

UndoAction DecideUndo(const Change& change, const UndoFacts& facts)
{
    return std::visit(Decision{facts}, change);
}

bool RemoveAfterCommit(const Change& change, bool asideExists)
{
    return std::holds_alternative<SetAside>(change) && asideExists;
}

std::string ChangeProblem(const Change& change, DWORD run)
{
    return std::visit(Problem{run}, change);
}

bool IsPlainFullPath(const std::string& path)
{
    if (path.size() >= MAX_PATH)
        return false;
    std::vector<std::string> parts = Parts(path);
    size_t first = 0;
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z')) {
        first = 1;
    } else if (parts.size() >= 4 && parts[0].empty() && parts[1].empty() && IsPlainName(parts[2]) &&
               IsPlainName(parts[3])) {
        first = 4;
    } else {
        return false;
    }
    // "C:\" alone is the volume, not something a run makes or moves.
    if (parts.size() <= first)
        return false;
    for (size_t i = first; i < parts.size(); ++i) {
        if (!IsPlainName(parts[i]))
            return false;
    }
    return true;
}

bool DropRestartRemoval(std::string& list, const std::string& path)
{
    const std::string source = "\\??\\" + path;
    std::string kept;
    bool dropped = false;
    size_t at = 0;
    while (at < list.size() && !(list.size() - at == 1 && list[at] == '\0')) {
        size_t sourceEnd = list.find('\0', at);
        if (sourceEnd == std::string::npos)
            return false;
        size_t targetEnd = list.find('\0', sourceEnd + 1);
        if (targetEnd == std::string::npos)
            return false;
        std::string pairSource = list.substr(at, sourceEnd - at);
        if (targetEnd == sourceEnd + 1 && lstrcmpiA(pairSource.c_str(), source.c_str()) == 0)
            dropped = true;
        else
            kept += list.substr(at, targetEnd + 1 - at);
        at = targetEnd + 1;
    }
    if (dropped)
        list = kept.empty() ? std::string() : kept + '\0';
    return dropped;
}

bool IsPlainSubkey(const std::string& subkey)
{
    if (subkey.empty() || subkey.size() >= 32768)
        return false;
    for (const std::string& part : Parts(subkey)) {
        if (part.empty() || part.size() > 255)
            return false;
    }
    return true;
}

bool IsAsideOf(const std::string& aside, const std::string& path, DWORD run)
{
    const std::string folder = FolderOf(path);
    if (folder.empty() || lstrcmpiA(FolderOf(aside).c_str(), folder.c_str()) != 0)
        return false;
    std::string name = aside.substr(folder.size() + (folder.back() == '\\' ? 0 : 1));
    char prefix[16];
    wsprintfA(prefix, "~wl%08lX-", static_cast<unsigned long>(run));
    const size_t head = lstrlenA(prefix);
    if (name.size() <= head + 4 || name.compare(0, head, prefix) != 0 || name.compare(name.size() - 4, 4, ".tmp") != 0)
        return false;
    std::string number = name.substr(head, name.size() - head - 4);
    if (number.empty() || number.size() > 10 || number[0] == '0')
        return false;
    for (char c : number) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

std::string AsideName(const std::string& path, DWORD run, DWORD n)
{
    std::string folder = FolderOf(path);
    if (folder.empty())
        return std::string();
    char name[40];
    // For the folder C:\App, run 0x1A2B and n 3 this gives C:\App\~wl00001A2B-3.tmp.
    wsprintfA(name, "~wl%08lX-%lu.tmp", static_cast<unsigned long>(run), static_cast<unsigned long>(n));
    std::string aside = folder + (folder.back() == '\\' ? "" : "\\") + name;
    // MAX_PATH counts the terminating null, so 259 characters is the longest name accepted.
    return aside.size() < MAX_PATH ? aside : std::string();
}

std::string VolumeOf(const std::string& fullPath)
{
    if (fullPath.size() >= 3 && fullPath[1] == ':' && fullPath[2] == '\\' && IsCharAlphaA(fullPath[0]))
        return fullPath.substr(0, 3);
    if (fullPath.size() < 5 || fullPath[0] != '\\' || fullPath[1] != '\\')
        return std::string();
    // Searches behind the two leading backslashes: \\srv\data\x yields \\srv\data\, and \\srv\data
    // gets its closing backslash added.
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
