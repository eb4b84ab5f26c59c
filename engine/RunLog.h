// The engine's own log of every run, by hand and quiet alike: one file a
// run in the user's temporary folder (the last kKeptRuns are kept), with a
// line for each step, its outcome and its time, the room check's figures,
// the undo and the recovery of an interrupted run, and how the run ended.
// A quiet run started with /log:PATH writes the same lines to PATH too.
// The layout rules are plain functions; RunLog is the file around them.
#pragma once
#include "support/CommandLine.h"
#include "engine/RunRules.h"
#include "engine/Steps.h"

#include <string>
#include <vector>

namespace worklane {

namespace runlog {

constexpr size_t kKeptRuns = 10;

// "Worklane-20270105-031500-123.log": the run's start in local time, so
// that the names sort by time. n above 0 tells apart runs that started in
// the same millisecond: "Worklane-20270105-031500-123-2.log".
std::string FileName(const SYSTEMTIME& start, unsigned n);

// Whether name is one that FileName gives (any letter case).
bool IsRunLogName(const std::string& name);

// Of the names in a folder, the run logs to remove so that the newest
// keep are left: the oldest first; names that are not run logs never.
std::vector<std::string> ToRemove(std::vector<std::string> names, size_t keep);

// One line of the file: "03:15:00.123  text" and CR LF.
std::string Line(const SYSTEMTIME& at, const std::string& text);

// "<copy> at line 7, Copying C:\dist\a.txt: done in 12 ms"; a step that
// failed gives its reason, one the user stopped says so.
std::string StepText(const Step& step, StepResult result, const Failure& failure, DWORD ms);

// "room on C:\: needs 2,179,072 bytes, 1,034,567,680 free".
std::string RoomText(const VolumeRoom& volume);

// The PATH of a /log:PATH argument (also -log:, any letter case, double
// quotes grouping and dropped), read the way the front end reads its
// switches; empty when there is none.
std::string CopyPathOf(const char* args);

}  // namespace runlog

class RunLog {
public:
    // Opens a new run log in folder (with its trailing backslash or not)
    // and removes the oldest beyond the kept ones; copyPath, when not
    // empty, gets every line as well, appended.
    RunLog(const std::string& folder, const std::string& copyPath);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Each line of text, stamped with the time.
    void Write(const std::string& text);
    const std::string& Path() const { return m_path; }

    // The log of the run that works now, or null: one run at a time on
    // the machine, so one in the process.
    static RunLog* Active();
    static void SetActive(RunLog* log);

private:
    void Put(HANDLE file, const std::string& line, bool toEnd);

    std::string m_path;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    HANDLE m_copy = INVALID_HANDLE_VALUE;
};

// What the run tells its log, from where it happens; nothing when no run
// log is active.
void NoteRun(const std::string& text);
void NoteRoom(const std::vector<VolumeRoom>& volumes);
void NoteStep(const Step& step, StepResult result, const Failure& failure, DWORD ms);

// An observer that passes everything on to the one it wraps and writes
// each new stretch of work, and each item undone, to the active run log.
class LoggingObserver final : public StepObserver {
public:
    explicit LoggingObserver(StepObserver& inner) : m_inner(inner) {}
    void Phase(const std::string& text, ULONGLONG totalUnits, bool cancellable) override;
    void Item(const std::string& text) override;
    void Advance(ULONGLONG units) override { m_inner.Advance(units); }
    bool Cancelled() override { return m_inner.Cancelled(); }
    Answer FileInUse(const std::string& path) override;

private:
    StepObserver& m_inner;
    bool m_undoing = false;
};

}  // namespace worklane
