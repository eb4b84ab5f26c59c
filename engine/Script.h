// A setup script as the engine carries it out: every path already full,
// every key already split, so that a run checks the whole script before
// its first step.
#pragma once
#include "engine/ScriptRules.h"
#include "engine/ShellLink.h"

#include <string>
#include <vector>

namespace worklane {

enum class Verb { MakeFolder, Copy, Delete, SetValue, DeleteKey, Shortcut };

struct Step {
    Verb verb = Verb::MakeFolder;
    const char* element = "";
    UINT line = 0;
    std::string path;  // MakeFolder, Delete, Shortcut (the .lnk file)
    std::string from;  // Copy
    std::string to;    // Copy
    RegKey key;        // SetValue, DeleteKey
    bool hasValueName = false;
    std::string valueName;
    std::string value;
    DWORD valueType = REG_SZ;  // REG_SZ, REG_EXPAND_SZ or REG_DWORD
    DWORD number = 0;          // the value of a REG_DWORD
    bool installSize = false;  // a REG_DWORD of "{installsize}": the KiB in the install folder (path)
                               // when the step runs
    ShellLink link;            // Shortcut
};

struct Script {
    std::string path;
    std::string folder;
    std::string product;
    Places places;
    std::vector<Step> steps;
};

// Reads and checks the whole script at path. FALSE, with failure filled
// in, when the XML is malformed or any element, attribute, path or key is
// not one the engine accepts; nothing has been changed on the machine then.
bool ReadScript(const std::string& path, Script& script, Failure& failure);

// How a script is read. A run stops at the first problem; a check goes on
// past each one wherever the rest of the text can still be read, can ask
// for every copy source that is missing, and may name a stand-in for an
// install folder this machine has not recorded, so that a repair or
// uninstall script can be checked before any install.
struct ReadOptions {
    bool everyProblem = false;
    bool missingSources = false;
    std::string installDirStandIn;
};

// One problem of a script: where it is in the text (line 0: the script as
// a whole) and what a run would tell the user about it.
struct ScriptProblem {
    UINT line = 0;
    UINT column = 0;
    Failure failure;
};

// ReadScript with options; FALSE when problems holds anything. The steps
// in script are the ones that passed.
bool ReadScript(const std::string& path, const ReadOptions& options, Script& script,
                std::vector<ScriptProblem>& problems);

}  // namespace worklane
