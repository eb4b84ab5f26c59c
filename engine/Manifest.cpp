/*
 * Checks the files of an installation medium against a text list of their SHA-256 hashes and
 * sizes. Manifest::Load reads the list, ParseManifest turns it into entries, and Find maps a full
 * path to its entry through an index of lower-case names. MediumCheck loads a manifest and
 * publishes it in g_active, from which ActiveManifest hands it out while the check lives.
 * VerifyFolder does not use that shared pointer: it loads a manifest of its own and compares a
 * whole folder with it.
 */
#include "engine/Manifest.h"

#include "engine/ScriptRules.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace worklane {

namespace {

// Points into a living MediumCheck and owns nothing; null when no manifest is in force.
std::atomic<const Manifest*> g_active{nullptr};

// Folds only A to Z, whatever the locale; other bytes stay as they are. The index, the search for
// duplicates and VerifyFolder must all use this same folding for names to match.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool ParseLine(const std::string& line, ManifestEntry& entry)
{
    // The shortest line has 64 hex digits, a space, one digit, a space and a one-letter name: 68
    // characters, or 2 * 32 + 4. This test also makes the indexing below stay inside the line.
    if (line.size() < 2 * kSha256Size + 4 || line[2 * kSha256Size] != ' ')
        return false;
    for (size_t i = 0; i < kSha256Size; ++i) {
        int hi = HexValue(line[2 * i]), lo = HexValue(line[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        entry.digest[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    size_t at = 2 * kSha256Size + 1;
    size_t space = line.find(' ', at);
    if (space == std::string::npos || space == at || space - at > 20)
        return false;
    entry.size = 0;
    for (size_t i = at; i < space; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return false;
        entry.size = entry.size * 10 + static_cast<ULONGLONG>(line[i] - '0');
    }
    // The name is the whole rest of the line, so it may contain spaces. A leading backslash or a
    // colon is refused because names are relative to the medium's folder, without a drive.
    entry.name = line.substr(space + 1);
    return !entry.name.empty() && entry.name[0] != '\\' && entry.name.find(':') == std::string::npos;
}

// A file's size and hash, read once in chunks.
bool HashFile(const std::string& path, ULONGLONG& size, uint8_t digest[kSha256Size])
{
    // Sharing only reads keeps other programs from opening the file for writing while it is
    // hashed.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    Sha256 hash;
    std::vector<char> buffer(1 << 20);
    size = 0;
    DWORD got = 0;
    bool ok = true;
    // A successful read of 0 bytes is the end of the file and leaves ok true; a failed read leaves
    // it false, and size and digest then cover only the part that was read.
    while ((ok = ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) != FALSE) && got) {
        hash.Update(buffer.data(), got);
        size += got;
    }
    CloseHandle(h);
    hash.Final(digest);
    return ok;
}

// prefix carries the path below the first folder, so a file a.dll in its subfolder bin is listed
// as bin\a.dll, the form the manifest uses.
void ListFiles(const std::string& folder, const std::string& prefix, std::vector<std::string>& names)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == "..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(folder + "\\" + name, prefix + name + "\\", names);
        else
            names.push_back(prefix + name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

}  // namespace

bool ParseManifest(const std::string& text, std::vector<ManifestEntry>& entries, std::string& problem)
{
    entries.clear();
    std::vector<std::string> seen;
    size_t from = 0;
    // number counts blank and comment lines too, so the line named in a problem is the one an
    // editor shows.
    for (unsigned number = 1; from < text.size(); ++number) {
        size_t end = text.find('\n', from);
        std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        // A last line without a line break is taken as well, and from then moves to the end of the
        // text to stop the loop.
        from = end == std::string::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        ManifestEntry entry;
        if (!ParseLine(line, entry)) {
            problem = "line " + std::to_string(number) + " of the manifest is not \"<SHA-256> <size> <name>\"";
            return false;
        }
        seen.push_back(Lower(entry.name));
        entries.push_back(entry);
    }
    // Sorting puts equal names side by side, which adjacent_find needs. Names that differ only in
    // case count as the same, since they would share one place in the index.
    std::sort(seen.begin(), seen.end());
    auto twice = std::adjacent_find(seen.begin(), seen.end());
    if (twice != seen.end()) {
        problem = "the manifest lists " + *twice + " twice";
        return false;
    }
    return true;
}

// The reverse of ParseLine, without a line break: a digest byte 0xA7 is written as a7.
std::string ManifestLine(const ManifestEntry& entry)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : entry.digest) {
        s += kHex[b >> 4];
        s += kHex[b & 15];
    }
    return s + " " + std::to_string(entry.size) + " " + entry.name;
}

std::string DamagedReason(const std::string& name, Damage damage)
{
    std::string s = "The installation medium is damaged: ";
    switch (damage) {
    case Damage::Differs:
        s += "the file " + name + " is not the one the distribution was made with (its size or content differs)";
        break;
    case Damage::NotListed:
        s += "the file " + name + " is not in the distribution's manifest (" + kManifestName + ")";
        break;
    case Damage::Missing:
        s += "the file " + name + " is missing from it";
        break;
    }
    return s + ". Copy the distribution again from its source.";
}

bool Manifest::Load(const std::string& folder, std::string& problem)
{
    *this = Manifest();
    // Everything from an earlier Load has just been dropped, so a failure below cannot leave old
    // entries in force.
    m_folder = folder;
    std::string path = folder + (folder.empty() || folder.back() == '\\' ? "" : "\\") + kManifestName;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        // A medium without a manifest is no error: the result is true with m_present still false,
        // and Find then reports every path as outside. Any other failure to open the file is a
        // problem.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return true;
        problem = "The installation medium is damaged: its manifest " + path + " cannot be read. " +
                  SystemReason(code);
        return false;
    }
    std::string text;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got && text.size() < (64u << 20))
        text.append(buffer, got);
    CloseHandle(h);
    std::string why;
    if (!ParseManifest(text, m_entries, why)) {
        problem = "The installation medium is damaged: its manifest " + path + " is not whole: " + why + ".";
        return false;
    }
    // The index holds positions in m_entries, not pointers, so it stays right when the manifest is
    // copied. ParseManifest has refused duplicates, so no entry replaces another here.
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_byName[Lower(m_entries[i].name)] = i;
    // Set last: after a failed parse m_entries may be partly filled, but Find ignores it while
    // this is false.
    m_present = true;
    return true;
}

// A null result has two meanings, told apart by inside: false for a path this manifest does not
// cover, true for a file under the folder that is not listed. The returned pointer leads into
// m_entries and ends with the manifest or its next Load.
const ManifestEntry* Manifest::Find(const std::string& fullPath, bool& inside, std::string& name) const
{
    inside = m_present && fullPath.size() > m_folder.size() && IsSameOrInside(fullPath, m_folder);
    if (!inside)
        return nullptr;
    name = fullPath.substr(m_folder.size() + (m_folder.back() == '\\' ? 0 : 1));
    auto it = m_byName.find(Lower(name));
    return it == m_byName.end() ? nullptr : &m_entries[it->second];
}

const Manifest* ActiveManifest()
{
    return g_active.load();
}

MediumCheck::MediumCheck(const std::string& folder)
{
    // g_active stays as it was when loading fails or there is no manifest; m_problem then tells
    // the two apart.
    if (m_manifest.Load(folder, m_problem) && m_manifest.Present())
        g_active.store(&m_manifest);
}

MediumCheck::~MediumCheck()
{
    // Cleared only if it still points here, so a check that ends after a later one was published
    // does not take that one away.
    if (g_active.load() == &m_manifest)
        g_active.store(nullptr);
}

std::vector<std::string> VerifyFolder(const std::string& folder, bool& present)
{
    std::vector<std::string> lines;
    Manifest manifest;
    std::string problem;
    if (!manifest.Load(folder, problem)) {
        // Set although loading failed, so that the caller does not take a manifest that cannot be
        // used for one that is absent.
        present = true;
        lines.push_back(problem);
        return lines;
    }
    present = manifest.Present();
    if (!present)
        return lines;
    std::vector<std::string> names;
    ListFiles(folder, "", names);
    std::sort(names.begin(), names.end());
    std::vector<std::string> found;
    for (const std::string& name : names) {
        // The manifest does not list itself, so without this it would be reported as not listed.
        if (Lower(name) == Lower(kManifestName))
            continue;
        bool inside = false;
        std::string listed;
        const ManifestEntry* entry = manifest.Find(folder + "\\" + name, inside, listed);
        if (!entry) {
            lines.push_back(name + ": not in the manifest");
            continue;
        }
        // Noted before the file is read, so one that cannot be read is reported for that alone and
        // not also as missing.
        found.push_back(Lower(entry->name));
        ULONGLONG size = 0;
        uint8_t digest[kSha256Size];
        if (!HashFile(folder + "\\" + name, size, digest))
            lines.push_back(name + ": cannot be read: " + SystemReason(GetLastError()));
        else if (size != entry->size || memcmp(digest, entry->digest, kSha256Size) != 0)
            lines.push_back(name + ": differs from the manifest (its size or content)");
    }
    // binary_search below needs this order, and both sides hold lower-case names.
    std::sort(found.begin(), found.end());
    for (const ManifestEntry& entry : manifest.Entries()) {
        if (!std::binary_search(found.begin(), found.end(), Lower(entry.name)))
            lines.push_back(entry.name + ": listed in the manifest but missing");
    }
    return lines;
}

}  // namespace worklane
