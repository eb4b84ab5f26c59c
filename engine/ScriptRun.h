// One run of a checked script with its record of changes: the room it
// needs checked first, every change recorded before it is made, and all
// of them undone when a step fails or the user stops the run.
#pragma once
#include "engine/Steps.h"

namespace worklane {

enum class RunOutcome { Done, Failed, Cancelled };

struct RunReport {
    RunOutcome outcome = RunOutcome::Done;
    std::string text;   // for the user whenever it is not empty
    std::string inUse;  // a Cancel answered to a file in use: which file (told only when nobody was asked)
};

// Carries out the script. The journal at journalPath exists only while
// the run works; afterwards nothing of the run is left aside.
RunReport RunWithUndo(const Script& script, const std::string& journalPath, StepObserver& observer);

// A journal that a run ended by force left behind: that run is undone (or,
// when it had finished well, what it set aside is removed). Returns
// whether there was a run to undo; notUndone gets what could not be put back.
bool RecoverLeftOver(const std::string& journalPath, StepObserver& observer, std::vector<std::string>& notUndone);

// What the user is told after an interrupted run was undone.
std::string RecoveryText(const std::vector<std::string>& notUndone);

}  // namespace worklane
