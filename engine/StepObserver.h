// What a run tells the window that shows it, and asks its user: the
// progress observer the steps, the undo and the recovery all report to.
#pragma once
#include <windows.h>

#include <string>

namespace worklane {

class StepObserver {
public:
    enum class Answer { Retry, Cancel };
    // All called on the work thread. Phase, Item and Advance only store
    // what they are told (under a lock or in atomics) and return at once:
    // cheap enough to call for every file and every copied chunk.
    // A new stretch of work: the window's upper line (e.g. "Installing
    // Corvalene", "Undoing the changes", "Undoing an interrupted run"),
    // the bar's full length in units, the bar back at 0, and whether
    // Cancel is offered during it (not while undoing).
    virtual void Phase(const std::string& text, ULONGLONG totalUnits, bool cancellable) = 0;
    virtual void Item(const std::string& text) = 0;   // "Copying C:\...\readme.txt"
    virtual void Advance(ULONGLONG units) = 0;        // work done since the last call
    virtual bool Cancelled() = 0;                     // the user asked to stop and confirmed it
    // A file another program holds open: asks the user (Retry / Cancel,
    // naming the file), waits for the answer.
    virtual Answer FileInUse(const std::string& path) = 0;
protected:
    ~StepObserver() = default;
};

}  // namespace worklane
