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

// What a run of the checked script would do, one line a step, with every
// place resolved for this machine.
std::vector<std::string> PlanLines(const worklane::Script& script);

}  // namespace scriptcheck
