#include "engine/Undo.h"

#include "engine/EngineTexts.h"
#include "engine/RunRules.h"
#include "engine/ScriptRules.h"
#include "engine/Trees.h"

#include <map>
#include <set>

namespace worklane {

namespace {

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A null name asks for the key's default value, as it does in WriteValue and RegDeleteValueA.
bool ValueExists(HKEY root, const std::string& subkey, const char* name)
{
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    bool found = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

bool KeyExists(HKEY root, const std::string& subkey)
{
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

LONG WriteValue(HKEY root, const std::string& subkey, const char* name, DWORD type, const std::string& data)
{
    HKEY key;
    // Creating rather than opening lets the value return even when its key has vanished meanwhile;
    // an existing key is simply opened.
    LONG e = RegCreateKeyExA(root, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                             &key, nullptr);
    if (e != ERROR_SUCCESS)
        return e;
    e = RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size()));
    RegCloseKey(key);
    return e;
}

// A key the run created goes only when it is empty again: anything in it
// now was put there by someone else.
std::string RemoveCreatedKey(const RegPlace& place)
{
    HKEY root = RootKey(place.root);
    const std::string& subkey = place.subkey;
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::string();
    DWORD subkeys = 0, values = 0;
    LONG e = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                              nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (e == ERROR_SUCCESS && (subkeys || values))
        return "the key " + KeyText(place) + " was not removed: it holds keys or values the setup did "
               "not put there";
    e = RegDeleteKeyA(root, subkey.c_str());
    if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND)
        return "the key " + KeyText(place) + " could not be removed: " + SystemReason(static_cast<DWORD>(e));
    return std::string();
}

std::string PutBackKeyTree(const KeyDeleted& deleted)
{
    HKEY root = RootKey(deleted.key.root);
    const std::string& subkey = deleted.key.subkey;
    for (const SavedKey& k : deleted.tree) {
        std::string path = k.path.empty() ? subkey : subkey + "\\" + k.path;
        HKEY key;
        LONG e = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                                 &key, nullptr);
        if (e != ERROR_SUCCESS)
            return "the key " + KeyText({deleted.key.root, path}) + " could not be put back: " +
                   SystemReason(static_cast<DWORD>(e));
        for (const SavedValue& v : k.values) {
            e = RegSetValueExA(key, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                               static_cast<DWORD>(v.data.size()));
            if (e != ERROR_SUCCESS) {
                RegCloseKey(key);
                return "the value " + v.name + " of " + KeyText({deleted.key.root, path}) + " could not be put back: " +
                       SystemReason(static_cast<DWORD>(e));
            }
        }
        RegCloseKey(key);
    }
    return std::string();
}

// A file the run has just written may be held open for a moment by a
// program that noticed it (the shell reading a new shortcut's icon, a virus
// scanner): a sharing violation is tried again for up to three seconds.
template <class Attempt>
bool Patiently(Attempt attempt)
{
    // The first attempt comes at once, then up to 30 more follow, each after 100 ms. The attempt
    // must leave its reason in GetLastError, since any code other than the two tested below ends
    // the loop immediately.
    for (int tries = 0;; ++tries) {
        if (attempt())
            return true;
        DWORD code = GetLastError();
        if ((code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION) || tries >= 30) {
            // Callers build their message from GetLastError, so the code of the failed attempt has
            // to be the one they find.
            SetLastError(code);
            return false;
        }
        Sleep(100);
    }
}

std::string Upper(std::string text)
{
    if (!text.empty())
        CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

// Where the run set things aside, by path: what tells a name that holds
// the original again from one that holds what the run made.
//
// The run makes a file or folder at a path only after it has set aside
// what was there (or after it has set aside a folder above it); the undo
// removes what the run made before it moves the original back. So when
// the last set-aside of the path, or of a folder above it, recorded
// before the made record has been moved back (marked undone, or its aside
// name is empty), the name holds the original, and the made record is not
// obeyed. This needs nothing on the copy path: no handle to read a file's
// identity, no record after the copy; a run of the undo that is repeated
// from any point (the marks of its progress lost with a power cut, or a
// record spoiled) removes nothing it put back.
class Asides {
public:
    explicit Asides(const std::vector<Placed>& records)
    {
        for (const Placed& r : records) {
            if (const auto* aside = std::get_if<SetAside>(&r.change))
                m_byPath[Upper(aside->path)].push_back({r.place, aside->aside});
        }
    }

    bool OriginalBack(const std::string& path, DWORD place, const std::set<DWORD>& undone) const
    {
        if (m_byPath.empty())
            return false;
        for (std::string at = path; !at.empty();) {
            auto found = m_byPath.find(Upper(at));
            if (found != m_byPath.end()) {
                const Entry* last = nullptr;
                for (const Entry& e : found->second) {
                    if (e.place < place)
                        last = &e;
                }
                if (last && (undone.count(last->place) || !Exists(last->aside)))
                    return true;
            }
            std::string up = FolderOf(at);
            if (up.size() >= at.size())
                break;
            at = up;
        }
        return false;
    }

private:
    struct Entry {
        DWORD place;
        std::string aside;
    };
    std::map<std::string, std::vector<Entry>> m_byPath;
};

// Undoes one record; returns what could not be put back, or "". done
// says whether the record is dealt with for good (a later run need not
// look at it again).
class UndoOne {
public:
    UndoOne(Journal& journal, const Asides& asides, const std::set<DWORD>& undone, DWORD place)
        : m_journal(journal), m_asides(asides), m_undone(undone), m_place(place)
    {
    }

    bool done = true;

    std::string operator()(const FolderMade& c)
    {
        UndoFacts facts;
        facts.exists = Exists(c.path);
        facts.originalBack = facts.exists && m_asides.OriginalBack(c.path, m_place, m_undone);
        if (DecideUndo(c, facts) != UndoAction::Remove || RemoveDirectoryA(c.path.c_str()))
            return std::string();
        done = false;
        return "the folder " + c.path + " was not removed: it holds files the setup did not put there";
    }
    std::string operator()(const FileMade& c)
    {
        UndoFacts facts;
        facts.exists = Exists(c.path);
        facts.originalBack = facts.exists && m_asides.OriginalBack(c.path, m_place, m_undone);
        if (DecideUndo(c, facts) != UndoAction::Remove)
            return std::string();
        SetFileAttributesA(c.path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (Patiently([&] { return DeleteFileA(c.path.c_str()) != FALSE; }))
            return std::string();
        done = false;
        return "the file " + c.path + " could not be removed: " + SystemReason(GetLastError());
    }
    std::string operator()(const SetAside& c)
    {
        UndoFacts facts;
        facts.exists = Exists(c.path);
        facts.asideExists = Exists(c.aside);
        switch (DecideUndo(c, facts)) {
        case UndoAction::MoveBack:
            // Every removal before this one must be on the disk before the
            // original comes back: a replay must never find the original
            // under a name whose removal it does not know was done.
            m_journal.Flush();
            if (Patiently([&] { return MoveFileA(c.aside.c_str(), c.path.c_str()) != FALSE; }))
                return std::string();
            done = false;
            return c.path + " could not be put back (it is kept as " + c.aside + "): " + SystemReason(GetLastError());
        case UndoAction::Blocked:
            done = false;
            return c.path + " could not be put back: something else lies there now (the earlier one is kept as " +
                   c.aside + ")";
        case UndoAction::Lost:
            done = false;
            return c.path + " could not be put back: its saved copy " + c.aside + " was removed meanwhile";
        default:
            return std::string();
        }
    }
    std::string operator()(const ValueSet& c)
    {
        HKEY root = RootKey(c.key.root);
        const char* name = c.hasName ? c.name.c_str() : nullptr;
        UndoFacts facts;
        facts.exists = !c.existed && ValueExists(root, c.key.subkey, name);
        LONG e = ERROR_SUCCESS;
        switch (DecideUndo(c, facts)) {
        case UndoAction::PutBack:
            e = WriteValue(root, c.key.subkey, name, c.type, c.data);
            break;
        case UndoAction::Remove: {
            HKEY key;
            e = RegOpenKeyExA(root, c.key.subkey.c_str(), 0, KEY_SET_VALUE, &key);
            if (e == ERROR_SUCCESS) {
                e = RegDeleteValueA(key, name);
                RegCloseKey(key);
            }
            break;
        }
        default:
            break;
        }
        if (e == ERROR_SUCCESS || e == ERROR_FILE_NOT_FOUND)
            return std::string();
        done = false;
        return "the value " + (name ? c.name : std::string("(default)")) + " of " + KeyText(c.key) +
               " could not be put back: " + SystemReason(static_cast<DWORD>(e));
    }
    std::string operator()(const KeyMade& c)
    {
        UndoFacts facts;
        facts.exists = KeyExists(RootKey(c.key.root), c.key.subkey);
        if (DecideUndo(c, facts) != UndoAction::Remove)
            return std::string();
        std::string problem = RemoveCreatedKey(c.key);
        done = problem.empty();
        return problem;
    }
    std::string operator()(const KeyDeleted& c)
    {
        std::string problem = PutBackKeyTree(c);
        done = problem.empty();
        return problem;
    }
    std::string operator()(const RemovedAtRestart& c)
    {
        if (DecideUndo(c, UndoFacts()) != UndoAction::TakeBack || TakeBackRestartRemoval(c.path))
            return std::string();
        done = false;
        return c.path + " is still to be removed at the next restart: the list could not be changed";
    }
    std::string operator()(const Committed&) { return std::string(); }
    std::string operator()(const Undone&) { return std::string(); }

private:
    Journal& m_journal;
    const Asides& m_asides;
    const std::set<DWORD>& m_undone;
    DWORD m_place;
};

struct Label {
    std::string operator()(const FolderMade& c) const { return c.path; }
    std::string operator()(const FileMade& c) const { return c.path; }
    std::string operator()(const SetAside& c) const { return c.path; }
    std::string operator()(const ValueSet& c) const { return KeyText(c.key); }
    std::string operator()(const KeyMade& c) const { return KeyText(c.key); }
    std::string operator()(const KeyDeleted& c) const { return KeyText(c.key); }
    std::string operator()(const RemovedAtRestart& c) const { return c.path; }
    std::string operator()(const Committed&) const { return std::string(); }
    std::string operator()(const Undone&) const { return std::string(); }
};

bool IsMark(const Change& change)
{
    return std::holds_alternative<Committed>(change) || std::holds_alternative<Undone>(change);
}

std::set<DWORD> UndonePlaces(const std::vector<Placed>& records)
{
    std::set<DWORD> undone;
    for (const Placed& r : records) {
        if (const auto* mark = std::get_if<Undone>(&r.change))
            undone.insert(mark->place);
    }
    return undone;
}

}  // namespace

size_t RecordsToUndo(const std::vector<Placed>& records)
{
    std::set<DWORD> undone = UndonePlaces(records);
    size_t count = 0;
    for (const Placed& r : records)
        count += !IsMark(r.change) && !undone.count(r.place);
    return count;
}

std::vector<std::string> UndoChanges(Journal& journal, StepObserver& observer)
{
    const std::vector<Placed> records = journal.Records();
    std::set<DWORD> undone = UndonePlaces(records);
    Asides asides(records);
    std::vector<std::string> notUndone;
    for (size_t i = records.size(); i-- > 0;) {
        const Placed& r = records[i];
        if (IsMark(r.change) || undone.count(r.place))
            continue;
        observer.Item(Say(EngineText::ItemUndoing) + std::visit(Label(), r.change));
        UndoOne undo(journal, asides, undone, r.place);
        std::string problem = std::visit(undo, r.change);
        if (!problem.empty())
            notUndone.push_back(problem);
        // Marked before the next action begins, so that a run interrupted
        // from here on does not do this one again.
        std::string unwritten;
        if (undo.done && journal.Add(Undone{r.place}, false, unwritten))
            undone.insert(r.place);
        observer.Advance(kUnitsPerItem);
    }
    return notUndone;
}

// Only a set-aside record names something to remove: the others are
// passed over without asking the file system (a run of many registry
// steps would otherwise look up each key's name as a path). Done again
// from the start after an interruption, it finds gone what it removed.
std::vector<std::string> RemoveSetAside(const std::vector<Placed>& records)
{
    std::vector<std::string> atRestart;
    for (const Placed& r : records) {
        if (const auto* later = std::get_if<RemovedAtRestart>(&r.change))
            atRestart.push_back(later->path);
        const auto* aside = std::get_if<SetAside>(&r.change);
        if (aside && RemoveAfterCommit(r.change, Exists(aside->aside)))
            RemoveForGood(aside->aside, &atRestart);
    }
    return atRestart;
}

}  // namespace worklane
