// ScriptCheck.exe: checks setup scripts as the engine reads them, before
// they ship.
//   ScriptCheck [--plan] script.xml...
// Prints every problem of every script, "file(line,column): reason", and
// with --plan what each script that passes would do on this machine.
// Exit code 0 when every script passes, 1 when one does not, 2 when the
// command line is not understood.
#include "tools/ScriptCheck/CheckReport.h"

#include <cstdio>
#include <new>

namespace {

const char kUsage[] =
    "usage: ScriptCheck [--plan] script.xml...\n"
    "  Checks each setup script as the engine reads it and prints every problem,\n"
    "  file(line,column): reason; --plan also prints what a script that passes\n"
    "  would do on this machine. Exit code 0 when all pass, 1 when one does not.\n";

void Print(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

// TRUE when the script passes.
bool CheckOne(const std::string& file, bool plan)
{
    worklane::ReadOptions options;
    options.everyProblem = true;
    options.missingSources = true;
    options.installDirStandIn = scriptcheck::kInstallDirStandIn;
    worklane::Script script;
    std::vector<worklane::ScriptProblem> problems;
    worklane::ReadScript(file, options, script, problems);
    scriptcheck::SortProblems(problems);
    for (const worklane::ScriptProblem& problem : problems)
        Print(scriptcheck::ProblemLine(file, problem));
    if (problems.empty())
        Print(file + ": no problems");
    else
        Print(file + ": " + std::to_string(problems.size()) + (problems.size() == 1 ? " problem" : " problems"));
    if (plan) {
        if (problems.empty()) {
            Print(file + ": what a run would do on this machine");
            for (const std::string& line : scriptcheck::PlanLines(script))
                Print("  " + line);
        } else {
            Print(file + ": no plan, a run would stop before its first step");
        }
    }
    return problems.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    bool plan = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--plan") {
            plan = true;
        } else if (arg == "--help" || arg == "/?") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fputs(("ScriptCheck: unknown option " + arg + "\n").c_str(), stderr);
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        bool all = true;
        for (const std::string& file : files) {
            if (!CheckOne(file, plan))
                all = false;
        }
        std::fflush(stdout);
        return all ? 0 : 1;
    } catch (const std::bad_alloc&) {
        std::fputs("ScriptCheck: out of memory\n", stderr);
        return 1;
    }
}
