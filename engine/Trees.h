// The registry and file trees a run saves, removes and puts back: what
// the steps and the undo share.
#pragma once
#include "engine/Change.h"

namespace worklane {

// The key and everything below it, parents before children.
LONG SaveKeyTree(HKEY root, const std::string& subkey, std::vector<SavedKey>& keys);

// Removes a file, or a folder with everything in it, read-only ones too;
// links inside are removed as links. With atRestart, what another program
// holds (or runs) is put on the system's remove-at-restart list instead,
// with the folders it keeps, and named there.
bool RemoveForGood(const std::string& path, std::vector<std::string>* atRestart = nullptr);

// Puts path on the remove-at-restart list (MoveFileEx with
// MOVEFILE_DELAY_UNTIL_REBOOT), which the system carries out at its next
// start, before any program can hold the file.
bool RemoveAtRestart(const std::string& path);

// Takes path's removal off that list again; true when it was not there
// or is gone from it.
bool TakeBackRestartRemoval(const std::string& path);

}  // namespace worklane
