// Putting a run's recorded changes back, and what the steps need to
// record them: the registry's saved trees and the removal of what a run
// set aside once it has finished well.
#pragma once
#include "engine/RunRules.h"
#include "engine/Steps.h"

namespace worklane {

// Undoes the records, newest first, reporting each one to the observer
// as a unit of work. Returns what could not be put back, one line each.
std::vector<std::string> UndoChanges(const std::vector<Record>& records, StepObserver& observer);

// After a run that finished well: removes for real what it set aside.
void RemoveSetAside(const std::vector<Record>& records);

// The registry root a record names ("HKLM", "HKCU").
HKEY RootOf(const std::string& rootName);

// The key and everything below it, parents before children.
LONG SaveKeyTree(HKEY root, const std::string& subkey, std::vector<SavedKey>& keys);

// Removes a file, or a folder with everything in it, read-only ones too;
// links inside are removed as links.
bool RemoveForGood(const std::string& path);

}  // namespace worklane
