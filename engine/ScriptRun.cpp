#include "engine/ScriptRun.h"

#include "engine/Manifest.h"
#include "engine/RunLog.h"
#include "engine/Undo.h"

namespace worklane {

namespace {

struct Measure {
    std::vector<VolumeRoom> volumes;
    ULONGLONG items = 0;
};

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
    if (!journal.Begin(problem)) {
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
    if (result == StepResult::Done && journal.Add({Change::Commit, {}}, true, problem)) {
        RemoveSetAside(journal.Records());
        journal.Remove();
        return report;
    }
    if (result == StepResult::Done) {
        failure.step = "the end of the run";
        failure.reason = problem;
        result = StepResult::Failed;
    }

    observer.Phase("Undoing the changes", journal.Records().size() * kUnitsPerItem, false);
    failure.notUndone = UndoChanges(journal.Records(), observer);
    for (const std::string& line : failure.notUndone)
        NoteRun("not undone: " + line);
    journal.Remove();
    if (result == StepResult::Failed) {
        report.outcome = RunOutcome::Failed;
        report.text = FailureText(script.path, failure);
        return report;
    }
    report.outcome = RunOutcome::Cancelled;
    report.inUse = failure.reason;
    if (!failure.notUndone.empty())
        report.text = "The setup was stopped. These changes could not be undone:" + NotUndoneLines(failure.notUndone);
    return report;
}

bool RecoverLeftOver(const std::string& journalPath, StepObserver& observer, std::vector<std::string>& notUndone)
{
    Journal journal(journalPath);
    std::vector<Record> records;
    if (!journal.ReadLeftOver(records))
        return false;
    bool known = !records.empty() && records[0].change == Change::Start && !records[0].fields.empty() &&
                 records[0].fields[0] == kJournalLayout;
    bool committed = false;
    for (const Record& r : records)
        committed = committed || r.change == Change::Commit;
    bool undo = known && !committed && records.size() > 1;
    if (known && committed) {
        RemoveSetAside(records);
    } else if (undo) {
        observer.Phase("Undoing an interrupted run", records.size() * kUnitsPerItem, false);
        notUndone = UndoChanges(records, observer);
    }
    journal.Remove();
    return undo;
}

std::string RecoveryText(const std::vector<std::string>& notUndone)
{
    std::string s = "A setup run on this computer was interrupted before it had finished. What it had changed "
                    "was undone before this run started.";
    if (!notUndone.empty())
        s += "\n\nThese changes could not be undone:" + NotUndoneLines(notUndone);
    return s;
}

}  // namespace worklane
