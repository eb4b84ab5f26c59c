#include "tools/ScriptCheck/CheckReport.h"

#include "engine/Manifest.h"
#include "engine/Script.h"

#include <algorithm>

namespace scriptcheck {

using worklane::Script;
using worklane::ScriptProblem;
using worklane::Step;
using worklane::Verb;

// The caller hands this same text to the script reader, and both Shown and PlanLines look for it
// in the result, so all of them must keep using this one constant.
const char kInstallDirStandIn[] = "C:\\{installdir}";

namespace {

// Text with the stand-in install folder written back as {installdir}.
std::string Shown(const std::string& text)
{
    const std::string standIn = kInstallDirStandIn;
    std::string out;
    size_t from = 0;
    // The search runs over the input, not the output, so the placeholder just written is not
    // matched again. For C:\{installdir}\a.exe the match is at 0, from becomes 15, and the tail
    // \a.exe is appended after the loop, giving {installdir}\a.exe.
    for (size_t at = text.find(standIn); at != std::string::npos; at = text.find(standIn, from)) {
        out.append(text, from, at - from);
        out += "{installdir}";
        from = at + standIn.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

std::string KeyShown(const worklane::RegKey& key)
{
    return key.rootName + "\\" + key.subkey;
}

// A value as it is written: a string in quotes, an expandable one marked
// so, a number with its decimal value.
std::string ValueShown(const Step& step)
{
    if (step.installSize)
        return "the size of the install folder in KiB, when the step runs";
    if (step.valueType == REG_DWORD)
        return "the number " + std::to_string(step.number);
    std::string quoted = "'" + Shown(step.value) + "'";
    return step.valueType == REG_EXPAND_SZ ? "the expandable string " + quoted : quoted;
}

std::string StepLine(const Step& step)
{
    switch (step.verb) {
    case Verb::MakeFolder:
        return "create the folder " + Shown(step.path);
    case Verb::Copy:
        return "copy " + Shown(step.from) + " to " + Shown(step.to);
    case Verb::Delete:
        return "delete " + Shown(step.path) + ", with all it holds if it is a folder";
    case Verb::SetValue:
        return "set " + KeyShown(step.key) +
               (step.hasValueName ? ", value '" + step.valueName + "'" : std::string(", its default value")) +
               ", to " + ValueShown(step);
    case Verb::DeleteKey:
        return "remove the key " + KeyShown(step.key) + " with all it holds";
    case Verb::Shortcut: {
        const worklane::ShellLink& link = step.link;
        std::string line = "create the shortcut " + Shown(step.path) + " to " + Shown(link.target);
        if (!link.arguments.empty())
            line += ", arguments '" + Shown(link.arguments) + "'";
        if (!link.workFolder.empty())
            line += ", working in " + Shown(link.workFolder);
        if (!link.icon.empty())
            line += ", icon " + Shown(link.icon);
        return line;
    }
    }
    // Reached only for a verb with no case above; its plan line would then show the line number
    // and no text.
    return std::string();
}

}  // namespace

std::string ProblemLine(const std::string& file, const ScriptProblem& problem)
{
    std::string s = file;
    // Zero means the position is not known. A column without a line is ignored, and the problem is
    // shown against the file alone.
    if (problem.line && problem.column)
        s += "(" + std::to_string(problem.line) + "," + std::to_string(problem.column) + ")";
    else if (problem.line)
        s += "(" + std::to_string(problem.line) + ")";
    s += ": " + problem.failure.reason;
    for (const auto& detail : problem.failure.details)
        s += " (" + detail.first + ": " + Shown(detail.second) + ")";
    // One line a problem, even when it quotes text that spans lines.
    for (char& c : s) {
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    }
    return s;
}

void SortProblems(std::vector<ScriptProblem>& problems)
{
    std::stable_sort(problems.begin(), problems.end(), [](const ScriptProblem& a, const ScriptProblem& b) {
        if ((a.line == 0) != (b.line == 0))
            return b.line == 0;
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
}

namespace {

worklane::ScriptProblem Warning(UINT line, const std::string& reason,
                                std::vector<std::pair<std::string, std::string>> details)
{
    worklane::ScriptProblem w;
    w.line = line;
    w.failure.reason = "warning: " + reason;
    w.failure.details = std::move(details);
    return w;
}

bool IsFolderOnDisk(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether the script makes path a folder: a <mkdir> of it, or another
// step that puts something inside it.
bool ScriptMakesFolder(const Script& script, const Step& self, const std::string& path)
{
    for (const Step& step : script.steps) {
        if (&step == &self)
            continue;
        if (step.verb == Verb::MakeFolder && lstrcmpiA(step.path.c_str(), path.c_str()) == 0)
            return true;
        const std::string& other = step.verb == Verb::Copy ? step.to : step.path;
        if (!other.empty() && other.size() > path.size() && worklane::IsSameOrInside(other, path))
            return true;
    }
    return false;
}

}  // namespace

std::vector<ScriptProblem> Warnings(const Script& script, const std::string& installDir)
{
    std::vector<ScriptProblem> warnings;
    // A script read with the stand-in is judged by the install folder
    // given: its paths there are taken as lying in that folder.
    const std::string standIn = kInstallDirStandIn;
    const bool mapped = script.places.installDir == standIn && !installDir.empty() && installDir != standIn;
    auto real = [&](const std::string& path) {
        return mapped && worklane::IsSameOrInside(path, standIn) ? installDir + path.substr(standIn.size()) : path;
    };
    bool copiesFromFolder = false;
    for (const Step& step : script.steps) {
        const std::string path = real(step.path);
        if (step.verb == Verb::Delete && !installDir.empty() && worklane::IsSameOrInside(installDir, path)) {
            if (lstrcmpiA(installDir.c_str(), path.c_str()) == 0)
                warnings.push_back(Warning(step.line,
                                           "<delete> removes the install folder itself, with whatever the user "
                                           "keeps there; delete the product's own files and folders by name",
                                           {{"Path", Shown(path)}}));
            else
                warnings.push_back(Warning(step.line,
                                           "<delete> removes a folder that holds the install folder, and every "
                                           "other program and file in it",
                                           {{"Path", Shown(path)}, {"Install folder", Shown(installDir)}}));
        }
        if (step.verb != Verb::Copy)
            continue;
        if (!script.folder.empty() && worklane::IsSameOrInside(step.from, script.folder))
            copiesFromFolder = true;
        DWORD from = GetFileAttributesA(step.from.c_str());
        bool fileSource = from != INVALID_FILE_ATTRIBUTES && !(from & FILE_ATTRIBUTE_DIRECTORY);
        const std::string to = real(step.to);
        if (fileSource && (IsFolderOnDisk(to) || lstrcmpiA(to.c_str(), installDir.c_str()) == 0 ||
                           ScriptMakesFolder(script, step, step.to)))
            warnings.push_back(Warning(step.line,
                                       "<copy> of a file names a folder as its target; 'to' is the full name of "
                                       "the copy, as in {installdir}\\readme.txt",
                                       {{"From", Shown(real(step.from))}, {"To", Shown(to)}}));
    }
    std::string manifest = script.folder + "\\" + worklane::kManifestName;
    if (copiesFromFolder && GetFileAttributesA(manifest.c_str()) == INVALID_FILE_ATTRIBUTES)
        warnings.push_back(Warning(0,
                                   std::string("the script's folder has no ") + worklane::kManifestName +
                                       ", so a run copies its files without telling a damaged medium (the "
                                       "distribution's build writes it)",
                                   {}));
    return warnings;
}

std::vector<std::string> PlanLines(const Script& script)
{
    std::vector<std::string> lines;
    lines.push_back("product: " + script.product);
    if (script.places.installDir == kInstallDirStandIn)
        lines.push_back("install folder: shown as {installdir}, since " + script.places.installDirProblem);
    else
        lines.push_back("install folder: " + script.places.installDir);
    for (const Step& step : script.steps)
        lines.push_back("line " + std::to_string(step.line) + ": " + StepLine(step));
    return lines;
}

}  // namespace scriptcheck
