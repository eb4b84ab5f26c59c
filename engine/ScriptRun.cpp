#include "engine/ScriptRun.h"

#include "engine/EngineTexts.h"
#include "engine/RunRules.h"
#include "engine/Manifest.h"
#include "engine/RunLog.h"
#include "engine/Undo.h"

namespace worklane {

namespace {

struct Measure {
    std::vector<VolumeRoom> volumes;
    ULONGLONG items = 0;
};

// Copies to one volume share an entry, whatever the case of its name: 3 MB and then 5 MB for the
// same volume make one need of 8 MB. The free space stays 0 until MeasureScript fills it in.
void AddNeed(Measure& m, const std::string& target, ULONGLONG bytes)
{
    std::string volume = VolumeOf(target);
    for (VolumeRoom& v : m.volumes) {
        if (lstrcmpiA(v.volume.c_str(), volume.c_str()) == 0) {
            v.needed += bytes;
            return;
        }
    }
    m.volumes.push_back({volume, bytes, 0});
}

// Adds each file and subfolder below folder to items, but not folder itself, which the caller has
// counted as its step. A folder that cannot be listed adds 0 bytes.
ULONGLONG TreeSize(const std::string& folder, ULONGLONG& items)
{
    ULONGLONG total = 0;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if (lstrcmpA(data.cFileName, ".") == 0 || lstrcmpA(data.cFileName, "..") == 0)
            continue;
        ++items;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            total += TreeSize(folder + "\\" + data.cFileName, items);
        else
            total += (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return total;
}

// What the script's copies will write on each volume, and how many items
// it handles; a source that is missing counts nothing here (its step
// fails with its own reason).
Measure MeasureScript(const Script& script)
{
    Measure m;
    for (const Step& step : script.steps) {
        ++m.items;
        if (step.verb != Verb::Copy)
            continue;
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(step.from.c_str(), GetFileExInfoStandard, &data))
            continue;
        ULONGLONG bytes = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                              ? TreeSize(step.from, m.items)
                              : (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        AddNeed(m, step.to, bytes);
    }
    for (VolumeRoom& v : m.volumes) {
        ULARGE_INTEGER free;
        // Where the free space cannot be read, the largest value stands for it, so that no need
        // can exceed it.
        v.free = GetDiskFreeSpaceExA(v.volume.c_str(), &free, nullptr, nullptr) ? free.QuadPart : ~0ULL;
    }
    return m;
}

std::string NotUndoneLines(const std::vector<std::string>& notUndone)
{
    std::string s;
    for (const std::string& line : notUndone)
        s += "\n- " + line;
    return s;
}

// What goes only at the next restart; empty when nothing does.
std::string RestartText(const std::vector<std::string>& atRestart)
{
    if (atRestart.empty())
        return std::string();
    std::string s = "The setup has finished, but these files are in use by another program and could not be removed "
                    "yet:" + NotUndoneLines(atRestart);
    return s + "\n\nA restart finishes the removal.";
}

std::string KeptText(const std::string& keptAs, const std::string& path)
{
    if (keptAs.empty())
        return "\n\nIts record could not be moved aside and stays at \"" + path + "\".";
    return "\n\nIts record is kept as \"" + keptAs + "\" for support.";
}

}  // namespace

RunReport RunWithUndo(const Script& script, const std::string& journalPath, StepObserver& observer)
{
    RunReport report;
    MediumCheck medium(script.folder);
    if (!medium.Problem().empty()) {
        NoteRun(medium.Problem());
        report.outcome = RunOutcome::Failed;
        report.text = medium.Problem() + "\n\nNothing was changed.";
        return report;
    }
    Measure measure = MeasureScript(script);
    NoteRoom(measure.volumes);
    report.text = NoRoomText(measure.volumes);
    if (!report.text.empty()) {
        report.outcome = RunOutcome::Failed;
        return report;
    }
    ULONGLONG units = measure.items * kUnitsPerItem;
    for (const VolumeRoom& v : measure.volumes)
        units += v.needed;

    Journal journal(journalPath);
    Failure failure;
    std::string problem;
    bool begun = journal.Begin(problem);
    report.notice = journal.Notice();
    if (!begun) {
        failure.step = "the start of the run";
        failure.reason = problem;
        report.outcome = RunOutcome::Failed;
        report.text = FailureText(script.path, failure);
        journal.Remove();
        return report;
    }
    observer.Phase(script.product, units, true);
    StepResult result = StepResult::Done;
    for (const Step& step : script.steps) {
        if (observer.Cancelled()) {
            result = StepResult::Cancelled;
            break;
        }
        observer.Item(DescribeStep(step));
        DWORD began = GetTickCount();
        result = RunStep(step, observer, journal, failure);
        NoteStep(step, result, failure, GetTickCount() - began);
        if (result != StepResult::Done)
            break;
    }
    if (result == StepResult::Done && journal.Add(Committed{}, true, problem)) {
        report.restartRemovals = RemoveSetAside(journal.Records());
        report.text = RestartText(report.restartRemovals);
        journal.Remove();
        return report;
    }
    if (result == StepResult::Done) {
        failure.step = "the end of the run";
        failure.reason = problem;
        result = StepResult::Failed;
    }

    observer.Phase(Say(EngineText::PhaseUndoing), RecordsToUndo(journal.Records()) * kUnitsPerItem, false);
    failure.notUndone = UndoChanges(journal, observer);
    for (const std::string& line : failure.notUndone)
        NoteRun("not undone: " + line);
    // A run that could not be undone whole keeps its journal, for support
    // to see what was and was not put back.
    std::string kept;
    if (failure.notUndone.empty())
        journal.Remove();
    else
        kept = KeptText(journal.KeepAside(), journalPath);
    if (result == StepResult::Failed) {
        report.outcome = RunOutcome::Failed;
        report.text = FailureText(script.path, failure) + kept;
        return report;
    }
    report.outcome = RunOutcome::Cancelled;
    report.inUse = failure.reason;
    if (!failure.notUndone.empty())
        report.text = Say(EngineText::StoppedNotUndone) + NotUndoneLines(failure.notUndone) + kept;
    return report;
}

namespace {

Recovery Recover(Journal& journal, StepObserver& observer)
{
    Recovery recovery;
    Journal::LeftOver left = journal.OpenLeftOver();
    if (left.found == Journal::Found::Nothing) {
        recovery.text = journal.Notice();
        return recovery;
    }
    if (left.found == Journal::Found::Refused) {
        recovery.text = "A record of an earlier setup run was found on this computer and not followed: " + left.why +
                        ". Nothing in it was carried out." + KeptText(left.keptAs, journal.Path());
        return recovery;
    }
    const std::vector<Placed>& records = journal.Records();
    bool committed = false;
    for (const Placed& r : records)
        committed = committed || std::holds_alternative<Committed>(r.change);
    if (committed) {
        recovery.text = RestartText(RemoveSetAside(records));
    } else if (RecordsToUndo(records) > 0) {
        observer.Phase(Say(EngineText::PhaseUndoingInterrupted), RecordsToUndo(records) * kUnitsPerItem, false);
        recovery.notUndone = UndoChanges(journal, observer);
        recovery.undone = true;
    }
    if (!left.damaged && recovery.notUndone.empty()) {
        journal.Remove();
        return recovery;
    }
    recovery.text = RecoveryText(recovery.notUndone);
    if (left.damaged)
        recovery.text += "\n\nSome of that run's records were damaged; what they named was not undone.";
    recovery.text += KeptText(journal.KeepAside(), journal.Path());
    return recovery;
}

}  // namespace

// Whatever goes wrong inside, the journal never stays in the way of the
// runs to come: it is kept aside and the user is told.
Recovery RecoverLeftOver(const std::string& journalPath, StepObserver& observer)
{
    Journal journal(journalPath);
    try {
        return Recover(journal, observer);
    } catch (...) {
        Recovery recovery;
        recovery.text = "The undo of an interrupted setup run stopped on an unexpected error; what it had not put "
                        "back yet stays as it is." + KeptText(journal.KeepAside(), journalPath);
        return recovery;
    }
}

std::string RecoveryNotice(const Recovery& recovery, bool quiet)
{
    if (!recovery.text.empty())
        return recovery.text;
    return recovery.undone && quiet ? RecoveryText(recovery.notUndone) : std::string();
}

std::string RecoveryText(const std::vector<std::string>& notUndone)
{
    std::string s = Say(EngineText::InterruptedUndone);
    if (!notUndone.empty())
        s += Say(EngineText::NotUndoneHead) + NotUndoneLines(notUndone);
    return s;
}

}  // namespace worklane
