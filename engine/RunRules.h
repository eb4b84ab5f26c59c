// The rules of a run's record of changes, as plain functions over plain
// data: which records may be obeyed, what undoing each kind of record does
// given what is found on the machine, the free room a run needs, and the
// units the progress bar counts.
#pragma once
#include "engine/Change.h"

namespace worklane {

// What undoing a record does, decided from what is there now.
enum class UndoAction {
    Nothing,       // the change was never made, or its result is already gone
    Remove,        // remove what the run created (a file, an empty folder, a value, a key)
    MoveBack,      // rename what lies aside back to its place
    PutBack,       // write the saved registry value or key tree back
    Blocked,       // something else now lies where the earlier file or folder goes
    Lost,          // what was put aside is gone (removed by hand meanwhile)
    TakeBack,      // take the run's entry off the system's remove-at-restart list
};

struct UndoFacts {
    bool exists = false;       // something is at the record's path, value or key now
    bool asideExists = false;  // for a set-aside: the renamed original is still there
    // For a file or folder made: an earlier set-aside of the same path, or
    // of a folder above it, has been moved back, so the name holds the
    // original again and not what the run made.
    bool originalBack = false;
};

UndoAction DecideUndo(const Change& change, const UndoFacts& facts);

// After a Committed record: what lies aside is removed for real; nothing
// else is touched.
bool RemoveAfterCommit(const Change& change, bool asideExists);

// Why a record may not be obeyed, whoever wrote it; empty when it may.
// Paths must be full and plain, keys plain, and a set-aside name the
// engine's own for that run, beside its path. run: the journal's
// RunId().Short().
std::string ChangeProblem(const Change& change, DWORD run);

// A full path as the engine writes them: "C:\..." or "\\server\share\...",
// no empty, "." or ".." parts, no device names (NUL, CON, COM1, aux.txt),
// no "\\?\" or "\\.\" forms, no stream names or wildcards, shorter
// than MAX_PATH.
bool IsPlainFullPath(const std::string& path);

// The system's remove-at-restart list (PendingFileRenameOperations, pairs
// of names, "\\??\\" + path and "" for a removal) without the removal of
// path; false when it holds none.
bool DropRestartRemoval(std::string& list, const std::string& path);

// A registry subkey: names joined by single backslashes, none empty.
bool IsPlainSubkey(const std::string& subkey);

// Whether aside is a name AsideName gives for path in run.
bool IsAsideOf(const std::string& aside, const std::string& path, DWORD run);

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
