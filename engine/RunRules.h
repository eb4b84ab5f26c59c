// The rules of a run's record of changes, as plain functions over plain
// data: how a record is laid out on disk, what undoing each kind of record
// does given what is found on the machine, the free room a run needs, and
// the units the progress bar counts.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace worklane {

// One change, recorded before it is made.
enum class Change : BYTE {
    Start = 1,    // the journal's first record: {layout version}
    Folder = 2,   // a folder is about to be created: {path}
    File = 3,     // a file is about to be created where none is: {path}
    Aside = 4,    // a file or folder is about to be renamed aside: {path, aside}
    Value = 5,    // a registry value is about to be set:
                  // {root, subkey, has name "1"/"0", name, existed "1"/"0", type, data}
    Key = 6,      // a registry key is about to be created: {root, subkey}
    KeyTree = 7,  // a registry key is about to be deleted: {root, subkey, EncodeKeyTree(...)}
    Commit = 8,   // the run finished well: what lies aside is to be removed, nothing undone
};

struct Record {
    Change change = Change::Start;
    std::vector<std::string> fields;
};

constexpr const char* kJournalLayout = "1";

// A record as the bytes appended to the journal: its length, a checksum
// of the rest, the kind of change and its fields, each with its length.
std::string EncodeRecord(const Record& record);

// The records in a journal's bytes, in order. A record cut short or
// spoiled (the process ended while writing it) ends the list there: its
// change was never made, because a record is written before its change.
std::vector<Record> DecodeRecords(const std::string& bytes);

// A list of strings as one field, and back; false on bytes that are not one.
std::string EncodeFields(const std::vector<std::string>& fields);
bool DecodeFields(const std::string& bytes, std::vector<std::string>& fields);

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
std::string EncodeKeyTree(const std::vector<SavedKey>& keys);
bool DecodeKeyTree(const std::string& bytes, std::vector<SavedKey>& keys);

// What undoing a record does, decided from what is there now.
enum class UndoAction {
    Nothing,       // the change was never made, or its result is already gone
    Remove,        // remove what the run created (a file, an empty folder, a value, a key)
    MoveBack,      // rename what lies aside back to its place
    PutBack,       // write the saved registry value or key tree back
    Blocked,       // something else now lies where the earlier file or folder goes
    Lost,          // what was put aside is gone (removed by hand meanwhile)
};

// exists: something is at the record's path now (file, folder, value or
// key). asideExists: for Aside records, the renamed original is still there.
UndoAction DecideUndo(const Record& record, bool exists, bool asideExists);

// After a Commit record: what lies aside is removed for real; nothing else
// is touched.
bool RemoveAfterCommit(Change change, bool asideExists);

// The name an existing file or folder is renamed to while the run works:
// in the same folder, so that the rename never leaves the volume. run
// tells runs apart, n the items within one. Empty when the full name
// would not fit in MAX_PATH.
std::string AsideName(const std::string& path, DWORD run, DWORD n);

// The volume a full path lies on: "C:\" or "\\server\share\"; empty when
// the path is neither.
std::string VolumeOf(const std::string& fullPath);

struct VolumeRoom {
    std::string volume;
    ULONGLONG needed = 0;
    ULONGLONG free = 0;
};

// The message for the first volume where what a run copies does not fit;
// empty when everything fits.
std::string NoRoomText(const std::vector<VolumeRoom>& volumes);

// "12.4 MB", "512 bytes": a size as the user reads it.
std::string SizeText(ULONGLONG bytes);

// The progress bar's units: every byte a copy moves, and a fixed amount
// for every file or folder made, moved aside or removed and for every
// registry change, so that many small files weigh as much as their work.
constexpr ULONGLONG kUnitsPerItem = 64 * 1024;

}  // namespace worklane
