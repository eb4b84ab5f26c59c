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
    std::string notice;  // the journal's folder or key was refused and replaced: told whatever the outcome
    std::vector<std::string> restartRemovals;  // Done, but these go only at the next restart (text says so)
};

// Carries out the script. The journal at journalPath exists only while
// the run works; afterwards nothing of the run is left aside.
RunReport RunWithUndo(const Script& script, const std::string& journalPath, StepObserver& observer);

struct Recovery {
    bool undone = false;                 // an interrupted run was undone
    std::vector<std::string> notUndone;  // what could not be put back
    std::string text;                    // to be told: a refusal, or what was and was not put back
};

// A journal that a run ended by force left behind: that run is undone (or,
// when it had finished well, what it set aside is removed). One that may
// not be obeyed, or that could not be undone whole, is kept aside for
// support and not deleted; text then says so.
Recovery RecoverLeftOver(const std::string& journalPath, StepObserver& observer);

// What the user is told of a recovery: whatever text says, and in quiet
// mode also that an interrupted run was undone.
std::string RecoveryNotice(const Recovery& recovery, bool quiet);

// What the user is told after an interrupted run was undone.
std::string RecoveryText(const std::vector<std::string>& notUndone);

}  // namespace worklane
