// ScriptCheck.exe: checks setup scripts as the engine reads them, before
// they ship, and a distribution folder against its manifest.
//   ScriptCheck [--plan] script.xml...
//   ScriptCheck --verify folder
// Prints every problem and warning of every script, "file(line,column):
// reason", and with --plan what each script that passes would do on this
// machine; with --verify every file of the folder that differs from its
// manifest, is missing or is not listed. Exit code 0 when everything
// passes, 1 when a script has a problem or the folder does not match, 2
// when there are warnings and no problems, 3 when the command line is not
// understood.
#include "tools/ScriptCheck/CheckReport.h"

#include "engine/Manifest.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

const char kUsage[] =
    "usage: ScriptCheck [--plan] script.xml...\n"
    "       ScriptCheck --verify folder\n"
    "  Checks each setup script as the engine reads it and prints every problem\n"
    "  and warning, file(line,column): reason; --plan also prints what a script\n"
    "  that passes would do on this machine. --verify checks every file of a\n"
    "  distribution folder against its manifest. Exit code 0 when all pass, 1 on\n"
    "  a problem or a file that does not match, 2 on warnings alone, 3 when the\n"
    "  command line is not understood.\n";

void Print(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

enum class Verdict { Pass, Warnings, Problems };

std::string Counted(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The install folder a warning judges by when the script has only the
// stand-in: the one the Install.xml beside it names.
std::string InstallDirBeside(const std::string& file)
{
    size_t slash = file.find_last_of("\\/");
    std::string install = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + "Install.xml";
    if (lstrcmpiA(install.c_str(), file.c_str()) == 0 ||
        GetFileAttributesA(install.c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::string();
    worklane::ReadOptions options;
    options.everyProblem = true;
    options.installDirStandIn = scriptcheck::kInstallDirStandIn;
    worklane::Script script;
    std::vector<worklane::ScriptProblem> problems;
    worklane::ReadScript(install, options, script, problems);
    return script.places.installDir == scriptcheck::kInstallDirStandIn ? std::string() : script.places.installDir;
}

int Verify(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    bool present = false;
    std::vector<std::string> lines = worklane::VerifyFolder(path, present);
    if (!present) {
        Print(path + ": no " + worklane::kManifestName + " in this folder, nothing to verify against");
        return 1;
    }
    for (const std::string& line : lines)
        Print(path + ": " + line);
    if (lines.empty())
        Print(path + ": every file matches the manifest");
    else
        Print(path + ": " + Counted(lines.size(), "file does", "files do") +
              " not match the manifest; the medium is damaged");
    return lines.empty() ? 0 : 1;
}


Verdict CheckOne(const std::string& file, bool plan)
{
    worklane::ReadOptions options;
    options.everyProblem = true;
    options.missingSources = true;
    options.installDirStandIn = scriptcheck::kInstallDirStandIn;
    worklane::Script script;
    std::vector<worklane::ScriptProblem> problems;
    worklane::ReadScript(file, options, script, problems);
    std::string installDir = script.places.installDir;
    if (installDir == scriptcheck::kInstallDirStandIn) {
        std::string beside = InstallDirBeside(file);
        if (!beside.empty())
            installDir = beside;
    }
    std::vector<worklane::ScriptProblem> warnings = scriptcheck::Warnings(script, installDir);
    size_t problemCount = problems.size();
    problems.insert(problems.end(), warnings.begin(), warnings.end());
    scriptcheck::SortProblems(problems);
    for (const worklane::ScriptProblem& problem : problems)
        Print(scriptcheck::ProblemLine(file, problem));
    std::string summary = problemCount ? Counted(problemCount, "problem", "problems") : "no problems";
    if (!warnings.empty())
        summary += ", " + Counted(warnings.size(), "warning", "warnings");
    Print(file + ": " + summary);
    if (plan) {
        if (!problemCount) {
            Print(file + ": what a run would do on this machine");
            for (const std::string& line : scriptcheck::PlanLines(script))
                Print("  " + line);
        } else {
            Print(file + ": no plan, a run would stop before its first step");
        }
    }
    return problemCount ? Verdict::Problems : warnings.empty() ? Verdict::Pass : Verdict::Warnings;
}

}  // namespace

int main(int argc, char** argv)
{
    bool plan = false;
    std::string verify;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--plan") {
            plan = true;
        } else if (arg == "--verify" && i + 1 < argc && verify.empty()) {
            verify = argv[++i];
        } else if (arg == "--help" || arg == "/?") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fputs(("ScriptCheck: unknown option " + arg + "\n").c_str(), stderr);
            std::fputs(kUsage, stderr);
            return 3;
        } else {
            files.push_back(arg);
        }
    }
    if (!verify.empty() && (plan || !files.empty())) {
        std::fputs("ScriptCheck: --verify takes one folder and nothing else\n", stderr);
        std::fputs(kUsage, stderr);
        return 3;
    }
    if (verify.empty() && files.empty()) {
        std::fputs(kUsage, stderr);
        return 3;
    }
    try {
        if (!verify.empty()) {
            int code = Verify(verify);
            std::fflush(stdout);
            return code;
        }
        Verdict worst = Verdict::Pass;
        for (const std::string& file : files)
            worst = std::max(worst, CheckOne(file, plan));
        std::fflush(stdout);
        return worst == Verdict::Problems ? 1 : worst == Verdict::Warnings ? 2 : 0;
    } catch (const std::bad_alloc&) {
        std::fputs("ScriptCheck: out of memory\n", stderr);
        return 1;
    }
}
