// What the script checker says about one script: its problems as
// "file(line,column): reason" lines, and the plan of what a run would do.
#pragma once
#include "engine/Script.h"

#include <string>
#include <vector>

namespace scriptcheck {

// The install folder a check uses when this machine has recorded none; it
// is shown as {installdir} wherever it appears.
extern const char kInstallDirStandIn[];

// "Install.xml(12,5): <copy> needs the attribute 'to'", with the paths or
// keys the problem names after it: "(To: {nowhere}\b)". Without a column,
// "Install.xml(12): ..."; without a line, "Install.xml: reason". Always
// one line.
std::string ProblemLine(const std::string& file, const worklane::ScriptProblem& problem);

// In the order of the script's text; problems of the script as a whole
// last.
void SortProblems(std::vector<worklane::ScriptProblem>& problems);

// What is legal but most likely wrong in a script that passed the
// reader's checks (its steps as read): a <delete> of the install folder
// itself or of a folder that holds it, a <copy> of a file whose target is
// a folder, and copies from the distribution folder when it has no
// manifest. Each as a problem whose reason starts with "warning: ".
// installDir is the install folder to judge by (the script's own, or
// another script's when this one has only the stand-in).
std::vector<worklane::ScriptProblem> Warnings(const worklane::Script& script, const std::string& installDir);

// What a run of the checked script would do, one line a step, with every
// place resolved for this machine.
std::vector<std::string> PlanLines(const worklane::Script& script);

}  // namespace scriptcheck
