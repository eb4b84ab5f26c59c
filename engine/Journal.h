// The record of a run's changes on disk, written ahead of each change, so
// that a run ended by force is undone by the next one.
#pragma once
#include "engine/RunRules.h"

namespace worklane {

class Journal {
public:
    // The machine's one journal: in the common application data folder,
    // which every user's run reaches (not a user's temporary folder).
    static std::string DefaultPath();

    explicit Journal(const std::string& path);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    const std::string& Path() const { return m_path; }

    // The records a journal left on disk holds, or false when there is
    // none (or none that this user, the administrators or the system made).
    bool ReadLeftOver(std::vector<Record>& records) const;

    // Starts a fresh journal for this run. False, with problem set, when
    // it cannot be written: then the run must not change anything.
    bool Begin(std::string& problem);

    // Appends one record before its change is made. Every record reaches
    // the system at once (a killed process loses none); flush also waits
    // until it is on the disk itself, for the records whose loss would
    // lose the user's data (what is moved aside, a registry value, a key).
    bool Add(const Record& record, bool flush, std::string& problem);

    const std::vector<Record>& Records() const { return m_records; }

    // Closes and deletes the journal: the run is over, one way or the other.
    void Remove();

    DWORD RunId() const { return m_runId; }
    DWORD NextAsideNumber() { return ++m_asides; }

private:
    std::string m_path;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::vector<Record> m_records;
    DWORD m_runId;
    DWORD m_asides = 0;
};

}  // namespace worklane
