// Putting a run's recorded changes back, and removing what a run set
// aside once it has finished well. Both go from the journal's records and
// record their own progress in it, so that either, interrupted at any
// point, is carried on from there by the next run.
#pragma once
#include "engine/Journal.h"
#include "engine/StepObserver.h"

namespace worklane {

// How many records an undo of the journal still has to deal with.
size_t RecordsToUndo(const std::vector<Placed>& records);

// Undoes the journal's records that are not undone yet, newest first,
// reporting each one to the observer as a unit of work. Returns what
// could not be put back, one line each.
std::vector<std::string> UndoChanges(Journal& journal, StepObserver& observer);

// After a run that finished well: removes for real what it set aside.
// Returns what goes only at the next restart: what the run's steps put on
// the remove-at-restart list, and what lay aside but was in use.
std::vector<std::string> RemoveSetAside(const std::vector<Placed>& records);

}  // namespace worklane
