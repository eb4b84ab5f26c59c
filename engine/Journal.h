// The record of a run's changes on disk, written ahead of each change, so
// that a run ended by force is undone by the next one.
//
// A journal tells an elevated run what to delete, rename and write, so
// only one that nobody but an elevated run could have written is obeyed:
// it lies in a folder only the administrators and the system may change
// (made so, and checked through a handle held for the whole run), it is
// opened once and checked and read through that one handle, and every
// record carries a keyed hash under a key in that folder that only they
// can read.
#pragma once
#include "engine/JournalCodec.h"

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

    enum class Found {
        Nothing,  // no journal was left
        Records,  // a journal of this machine's runs: records() holds what authenticates
        Refused,  // something that may not be obeyed: why says what, and it has been kept aside
    };
    struct LeftOver {
        Found found = Found::Nothing;
        bool damaged = false;  // Records: some records in it did not authenticate
        std::string why;       // Refused: what was found
        std::string keptAs;    // Refused: where it is kept for support (empty: it could not be moved)
    };

    // Opens the journal a run left, checks it and reads it. With Records
    // the journal stays open, and Add appends to it (a recovery records
    // its own progress there).
    LeftOver OpenLeftOver();

    // Starts a fresh journal for this run. False, with problem set, when
    // it cannot be written: then the run must not change anything.
    bool Begin(std::string& problem);

    // Appends one record before its change is made. Every record reaches
    // the system at once (a killed process loses none); flush also waits
    // until it is on the disk itself, for the records whose loss would
    // lose the user's data (what is moved aside, a registry value, a key).
    bool Add(const Change& change, bool flush, std::string& problem);
    // Waits until every record so far is on the disk itself.
    bool Flush();

    // Every record of this journal, with its place: those read back, then
    // those added.
    const std::vector<Placed>& Records() const { return m_records; }

    // Closes and deletes the journal: the run is over, one way or the other.
    void Remove();
    // Closes the journal and keeps it for support under a name of its own
    // in the same folder, which it returns (empty when it could not be
    // moved; then it stays where it is).
    std::string KeepAside();

    // A folder or key file the journal's folder held that could have been
    // written by others, and was moved aside before this journal was
    // made: what the user is told. Empty when there was none.
    const std::string& Notice() const { return m_notice; }

    DWORD RunId() const { return m_run.Short(); }
    DWORD NextAsideNumber() { return ++m_asides; }

private:
    bool OpenHome(std::string& problem);
    bool OpenKey(std::string& problem);
    std::string KeptName(const char* what) const;

    std::string m_path;
    std::string m_folder;
    HANDLE m_home = INVALID_HANDLE_VALUE;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    JournalKey m_key;
    worklane::RunId m_run;
    DWORD m_nextPlace = 1;
    std::vector<Placed> m_records;
    DWORD m_asides = 0;
    std::string m_notice;
    std::string m_homeMovedTo;  // the refused folder, when it held the journal
};

}  // namespace worklane
