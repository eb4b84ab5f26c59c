// The journal's layout on disk: the only code that sees its bytes.
//
//   header   "WLJ2", the run's id (16 random bytes), HMAC of both
//   record   "WLR2", its place (1, 2, ...), the body's size, the body,
//            HMAC of run id, place, size and body
//   body     the kind of change (one byte), then its fields, each a size
//            and its bytes; numbers are 32 bits, least significant first
//
// Every MAC is HMAC-SHA-256 under the machine's journal key, which only
// the administrators can read. The run's id and the record's place are
// under the MAC, so a record cannot be moved into another journal or to
// another place in its own.
#pragma once
#include "engine/Change.h"

#include <stdint.h>

namespace worklane {

constexpr size_t kJournalKeySize = 32;
constexpr size_t kRunIdSize = 16;

struct JournalKey {
    uint8_t bytes[kJournalKeySize] = {};
};

struct RunId {
    uint8_t bytes[kRunIdSize] = {};
    // The id's first four bytes as a number: what the run's aside names carry.
    DWORD Short() const;
};

// The most a journal may hold for the engine to read it. A run records a
// few hundred bytes per change (a path or a registry value, its MAC); a
// setup of a million files and a deleted key of some megabytes stays far
// below. What is larger was not written by a run.
constexpr size_t kMostJournalBytes = 64u << 20;

std::string EncodeHeader(const JournalKey& key, const RunId& run);
std::string EncodeRecord(const JournalKey& key, const RunId& run, DWORD place, const Change& change);

enum class JournalRead {
    Good,           // the header and every record authenticate (a last one cut short is dropped)
    Damaged,        // some records in the middle do not: the others are in records
    NotAuthentic,   // no header of this layout under this key: nothing in it may be obeyed
};

struct DecodedJournal {
    JournalRead read = JournalRead::NotAuthentic;
    RunId run;
    std::vector<Placed> records;  // those that authenticate, in order of place
    size_t damaged = 0;           // stretches of bytes that do not, and places missing between
    size_t goodBytes = 0;         // where the last good record ends (a new one goes there)
};

// Reads a journal's bytes. Never reads past what it is given, whatever
// the bytes say: every size and count is checked against what is left,
// and each kind of change against the fields it carries.
DecodedJournal DecodeJournal(const JournalKey& key, const std::string& bytes);

// A record's body, and back; false on bytes that are not one body whole.
std::string EncodeChange(const Change& change);
bool DecodeChange(const std::string& body, Change& change);

}  // namespace worklane
