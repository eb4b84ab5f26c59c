// The manifest a distribution's build writes into the distribution
// folder: one line a file, "<SHA-256 in hex> <size> <name>", the name
// relative to the folder with backslashes. A run checks each file it
// copies from that folder against it while it copies, so that a damaged
// medium never installs.
#pragma once
#include <windows.h>
#include "engine/Sha256.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace worklane {

constexpr char kManifestName[] = "Setup.manifest";

struct ManifestEntry {
    std::string name;
    ULONGLONG size = 0;
    uint8_t digest[kSha256Size] = {};
};

// The lines of a manifest; blank lines and lines starting with '#' are
// passed over. FALSE, with problem naming the line, on anything else that
// is not an entry, and on a name given twice (in any letter case).
bool ParseManifest(const std::string& text, std::vector<ManifestEntry>& entries, std::string& problem);

// "<hex> <size> <name>", as the build writes it.
std::string ManifestLine(const ManifestEntry& entry);

// How a file of the medium fails its check.
enum class Damage { Differs, NotListed, Missing };

// The reason a run gives: it names the file and says the medium is
// damaged.
std::string DamagedReason(const std::string& name, Damage damage);

class Manifest {
public:
    // Reads folder's manifest. TRUE with Present() false when there is
    // none; FALSE, with problem, when it cannot be read or is malformed.
    bool Load(const std::string& folder, std::string& problem);
    bool Present() const { return m_present; }

    // For a full path: whether it lies in the manifest's folder (and then
    // its name there), and its entry, or null when it is not listed.
    const ManifestEntry* Find(const std::string& fullPath, bool& inside, std::string& name) const;
    const std::vector<ManifestEntry>& Entries() const { return m_entries; }

private:
    bool m_present = false;
    std::string m_folder;
    std::vector<ManifestEntry> m_entries;
    std::unordered_map<std::string, size_t> m_byName;  // lower-case name -> entry
};

// The manifest of the run that works now, or null (one run at a time).
const Manifest* ActiveManifest();

// A run's check of its medium: loads the script folder's manifest and
// makes it the active one while the object lives.
class MediumCheck {
public:
    explicit MediumCheck(const std::string& folder);
    ~MediumCheck();
    MediumCheck(const MediumCheck&) = delete;
    MediumCheck& operator=(const MediumCheck&) = delete;
    // Why the manifest could not be used (the run then must not start).
    const std::string& Problem() const { return m_problem; }

private:
    Manifest m_manifest;
    std::string m_problem;
};

// A whole distribution folder against its manifest: one line for each
// file that differs, is missing or is not listed. present is false when
// the folder has no manifest (nothing is checked then).
std::vector<std::string> VerifyFolder(const std::string& folder, bool& present);

}  // namespace worklane
