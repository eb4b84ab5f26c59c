// The changes a run records before it makes them, one type for each kind,
// so that the compiler checks what each one carries. Only the journal's
// codec turns them into bytes and back.
#pragma once
#include <windows.h>

#include <string>
#include <variant>
#include <vector>

namespace worklane {

// The two registry roots a script may write under.
enum class RegRoot : BYTE { LocalMachine = 1, CurrentUser = 2 };

inline HKEY RootKey(RegRoot root)
{
    return root == RegRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

inline const char* RootName(RegRoot root)
{
    return root == RegRoot::LocalMachine ? "HKLM" : "HKCU";
}

struct RegPlace {
    RegRoot root = RegRoot::LocalMachine;
    std::string subkey;  // never empty
};

inline std::string KeyText(const RegPlace& key)
{
    return std::string(RootName(key.root)) + "\\" + key.subkey;
}

// A registry key as it was before a delete: every key below it (its own
// path relative to the deleted one, "" for the key itself) with its values.
struct SavedValue {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};
struct SavedKey {
    std::string path;
    std::vector<SavedValue> values;
};

// A folder is about to be created.
struct FolderMade {
    std::string path;
};

// A file is about to be created where none is.
struct FileMade {
    std::string path;
};

// A file or folder is about to be renamed aside, in its own folder.
struct SetAside {
    std::string path;
    std::string aside;
};

// A registry value is about to be set; what it held before, if anything.
struct ValueSet {
    RegPlace key;
    bool hasName = false;  // false: the key's default value
    std::string name;
    bool existed = false;
    DWORD type = REG_NONE;
    std::string data;
};

// A registry key is about to be created.
struct KeyMade {
    RegPlace key;
};

// A registry key is about to be deleted, with all it holds.
struct KeyDeleted {
    RegPlace key;
    std::vector<SavedKey> tree;
};

// A file in use is about to be put on the system's remove-at-restart
// list instead of being deleted now.
struct RemovedAtRestart {
    std::string path;
};

// The run finished well: what lies aside is to be removed, nothing undone.
struct Committed {};

// The record at place has been dealt with: undone, or after Committed, its
// aside removed. An undo that is itself interrupted goes on from there.
struct Undone {
    DWORD place = 0;
};

using Change = std::variant<FolderMade, FileMade, SetAside, ValueSet, KeyMade, KeyDeleted, RemovedAtRestart, Committed,
                            Undone>;

// A change as read back from a journal: its place there (1 for the first
// record after the journal's header) and what it says.
struct Placed {
    DWORD place = 0;
    Change change;
};

}  // namespace worklane
