#include "engine/Undo.h"

#include "engine/EngineTexts.h"
#include "engine/ScriptRules.h"

namespace worklane {

namespace {

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Where(const std::string& rootName, const std::string& subkey)
{
    return rootName + "\\" + subkey;
}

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
std::string RemoveCreatedKey(HKEY root, const std::string& rootName, const std::string& subkey)
{
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::string();
    DWORD subkeys = 0, values = 0;
    LONG e = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                              nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (e == ERROR_SUCCESS && (subkeys || values))
        return "the key " + Where(rootName, subkey) + " was not removed: it holds keys or values the setup did "
               "not put there";
    e = RegDeleteKeyA(root, subkey.c_str());
    if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND)
        return "the key " + Where(rootName, subkey) + " could not be removed: " + SystemReason(static_cast<DWORD>(e));
    return std::string();
}

std::string PutBackKeyTree(HKEY root, const std::string& rootName, const std::string& subkey,
                           const std::string& saved)
{
    std::vector<SavedKey> keys;
    if (!DecodeKeyTree(saved, keys))
        return "the key " + Where(rootName, subkey) + " could not be put back: its saved copy is damaged";
    for (const SavedKey& k : keys) {
        std::string path = k.path.empty() ? subkey : subkey + "\\" + k.path;
        HKEY key;
        LONG e = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                                 &key, nullptr);
        if (e != ERROR_SUCCESS)
            return "the key " + Where(rootName, path) + " could not be put back: " +
                   SystemReason(static_cast<DWORD>(e));
        for (const SavedValue& v : k.values) {
            e = RegSetValueExA(key, v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.data.data()),
                               static_cast<DWORD>(v.data.size()));
            if (e != ERROR_SUCCESS) {
                RegCloseKey(key);
                return "the value " + v.name + " of " + Where(rootName, path) + " could not be put back: " +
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
    for (int tries = 0;; ++tries) {
        if (attempt())
            return true;
        DWORD code = GetLastError();
        if ((code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION) || tries >= 30) {
            SetLastError(code);
            return false;
        }
        Sleep(100);
    }
}

std::string UndoFileRecord(const Record& r)
{
    const std::string& path = r.fields[0];
    bool asideExists = r.change == Change::Aside && r.fields.size() > 1 && Exists(r.fields[1]);
    switch (DecideUndo(r, Exists(path), asideExists)) {
    case UndoAction::Nothing:
    case UndoAction::PutBack:
        return std::string();
    case UndoAction::Remove:
        if (r.change == Change::Folder) {
            if (RemoveDirectoryA(path.c_str()))
                return std::string();
            return "the folder " + path + " was not removed: it holds files the setup did not put there";
        }
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (Patiently([&] { return DeleteFileA(path.c_str()) != FALSE; }))
            return std::string();
        return "the file " + path + " could not be removed: " + SystemReason(GetLastError());
    case UndoAction::MoveBack:
        if (Patiently([&] { return MoveFileA(r.fields[1].c_str(), path.c_str()) != FALSE; }))
            return std::string();
        return path + " could not be put back (it is kept as " + r.fields[1] + "): " + SystemReason(GetLastError());
    case UndoAction::Blocked:
        return path + " could not be put back: something else lies there now (the earlier one is kept as " +
               r.fields[1] + ")";
    case UndoAction::Lost:
        return path + " could not be put back: its saved copy " + r.fields[1] + " was removed meanwhile";
    }
    return std::string();
}

std::string UndoRegistryRecord(const Record& r)
{
    const std::string& rootName = r.fields[0];
    const std::string& subkey = r.fields[1];
    HKEY root = RootOf(rootName);
    if (!root)
        return "the key " + Where(rootName, subkey) + " could not be put back: unknown root";
    if (r.change == Change::Key) {
        if (DecideUndo(r, KeyExists(root, subkey), false) != UndoAction::Remove)
            return std::string();
        return RemoveCreatedKey(root, rootName, subkey);
    }
    if (r.change == Change::KeyTree)
        return r.fields.size() > 2 ? PutBackKeyTree(root, rootName, subkey, r.fields[2]) : std::string();
    if (r.fields.size() < 7)
        return std::string();
    const char* name = r.fields[2] == "1" ? r.fields[3].c_str() : nullptr;
    std::string label = "the value " + (name ? r.fields[3] : std::string("(default)")) + " of " +
                        Where(rootName, subkey);
    LONG e = ERROR_SUCCESS;
    switch (DecideUndo(r, ValueExists(root, subkey, name), false)) {
    case UndoAction::PutBack:
        e = WriteValue(root, subkey, name, static_cast<DWORD>(strtoul(r.fields[5].c_str(), nullptr, 10)),
                       r.fields[6]);
        break;
    case UndoAction::Remove: {
        HKEY key;
        e = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_SET_VALUE, &key);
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
    return label + " could not be put back: " + SystemReason(static_cast<DWORD>(e));
}

}  // namespace

HKEY RootOf(const std::string& rootName)
{
    if (rootName == "HKLM")
        return HKEY_LOCAL_MACHINE;
    if (rootName == "HKCU")
        return HKEY_CURRENT_USER;
    return nullptr;
}

std::vector<std::string> UndoChanges(const std::vector<Record>& records, StepObserver& observer)
{
    std::vector<std::string> notUndone;
    for (size_t i = records.size(); i-- > 0;) {
        const Record& r = records[i];
        std::string problem;
        switch (r.change) {
        case Change::Folder:
        case Change::File:
        case Change::Aside:
            if (!r.fields.empty()) {
                observer.Item(Say(EngineText::ItemUndoing) + r.fields[0]);
                problem = UndoFileRecord(r);
            }
            break;
        case Change::Value:
        case Change::Key:
        case Change::KeyTree:
            if (r.fields.size() >= 2) {
                observer.Item(Say(EngineText::ItemUndoing) + Where(r.fields[0], r.fields[1]));
                problem = UndoRegistryRecord(r);
            }
            break;
        case Change::Start:
        case Change::Commit:
            break;
        }
        if (!problem.empty())
            notUndone.push_back(problem);
        observer.Advance(kUnitsPerItem);
    }
    return notUndone;
}

// Only a set-aside record names something to remove: the others are
// passed over without asking the file system (a run of many registry
// steps would otherwise look up each key's name as a path).
void RemoveSetAside(const std::vector<Record>& records)
{
    for (const Record& r : records) {
        if (r.change == Change::Aside && r.fields.size() > 1 && RemoveAfterCommit(r.change, Exists(r.fields[1])))
            RemoveForGood(r.fields[1]);
    }
}

LONG SaveKeyTree(HKEY root, const std::string& subkey, std::vector<SavedKey>& keys)
{
    std::vector<std::string> pending{std::string()};
    while (!pending.empty()) {
        std::string relative = pending.back();
        pending.pop_back();
        std::string path = relative.empty() ? subkey : subkey + "\\" + relative;
        HKEY key;
        LONG e = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key);
        if (e != ERROR_SUCCESS)
            return e;
        SavedKey saved;
        saved.path = relative;
        std::vector<std::string> children;
        for (DWORD i = 0;; ++i) {
            char name[16384];
            DWORD nameSize = sizeof name;
            DWORD type = 0, dataSize = 0;
            e = RegEnumValueA(key, i, name, &nameSize, nullptr, &type, nullptr, &dataSize);
            if (e == ERROR_NO_MORE_ITEMS)
                break;
            if (e != ERROR_SUCCESS) {
                RegCloseKey(key);
                return e;
            }
            std::string data(dataSize, '\0');
            nameSize = sizeof name;
            e = RegEnumValueA(key, i, name, &nameSize, nullptr, &type,
                              reinterpret_cast<BYTE*>(data.empty() ? nullptr : &data[0]), &dataSize);
            if (e != ERROR_SUCCESS) {
                RegCloseKey(key);
                return e;
            }
            data.resize(dataSize);
            saved.values.push_back({std::string(name, nameSize), type, data});
        }
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD nameSize = sizeof name;
            e = RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
            if (e == ERROR_NO_MORE_ITEMS)
                break;
            if (e != ERROR_SUCCESS) {
                RegCloseKey(key);
                return e;
            }
            children.push_back(relative.empty() ? std::string(name, nameSize)
                                                : relative + "\\" + std::string(name, nameSize));
        }
        RegCloseKey(key);
        keys.push_back(std::move(saved));
        for (size_t i = children.size(); i-- > 0;)
            pending.push_back(children[i]);
    }
    return ERROR_SUCCESS;
}

namespace {

// The entry's attributes come from the folder listing, so that removing a
// large tree costs no more calls than the removal itself.
bool RemoveEntry(const std::string& path, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return DeleteFileA(path.c_str()) != FALSE;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (lstrcmpA(data.cFileName, ".") != 0 && lstrcmpA(data.cFileName, "..") != 0)
                    RemoveEntry(path + "\\" + data.cFileName, data.dwFileAttributes);
            } while (FindNextFileA(find, &data));
            FindClose(find);
        }
    }
    return RemoveDirectoryA(path.c_str()) != FALSE;
}

}  // namespace

bool RemoveForGood(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || RemoveEntry(path, attributes);
}

}  // namespace worklane
