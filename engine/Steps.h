// Carrying out one checked step on the machine, recording beforehand how
// to undo each change it makes.
#pragma once
#include "engine/Journal.h"
#include "engine/Script.h"

namespace worklane {

class StepObserver {
public:
    enum class Answer { Retry, Cancel };
    // All called on the work thread. Phase, Item and Advance only store
    // what they are told (under a lock or in atomics) and return at once:
    // cheap enough to call for every file and every copied chunk.
    // A new stretch of work: the window's upper line (e.g. "Installing
    // Corvalene", "Undoing the changes", "Undoing an interrupted run"),
    // the bar's full length in units, the bar back at 0, and whether
    // Cancel is offered during it (not while undoing).
    virtual void Phase(const std::string& text, ULONGLONG totalUnits, bool cancellable) = 0;
    virtual void Item(const std::string& text) = 0;   // "Copying C:\...\readme.txt"
    virtual void Advance(ULONGLONG units) = 0;        // work done since the last call
    virtual bool Cancelled() = 0;                     // the user asked to stop and confirmed it
    // A file another program holds open: asks the user (Retry / Cancel,
    // naming the file), waits for the answer.
    virtual Answer FileInUse(const std::string& path) = 0;
protected:
    ~StepObserver() = default;
};

enum class StepResult { Done, Failed, Cancelled };

// One line for the progress window: "Copying C:\...\readme.txt".
std::string DescribeStep(const Step& step);

// Failed, with failure's details and reason filled in, when the step could
// not be done; Cancelled when the user stopped it (or answered Cancel to a
// file in use, and failure.reason then names the file). Either way every
// change it made is in the journal, for the caller to undo.
StepResult RunStep(const Step& step, StepObserver& observer, Journal& journal, Failure& failure);

// Before a step writes the file at path (a copy, a shortcut): creates the
// missing folders above it, renames a file already there aside (asking
// when another program holds it open), and records each change, so that
// undo removes the new file and puts the old one back. Not Done: reason
// says why, and at names the file or folder where it happened.
StepResult PrepareFile(const std::string& path, StepObserver& observer, Journal& journal, std::string& reason,
                       std::string& at);

}  // namespace worklane
