// Carrying out one checked step on the machine, recording beforehand how
// to undo each change it makes.
#pragma once
#include "engine/Journal.h"
#include "engine/Script.h"
#include "engine/StepObserver.h"

namespace worklane {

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
