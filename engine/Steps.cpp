#include "engine/Steps.h"

#include "engine/EngineTexts.h"
#include "engine/InstallFacts.h"
#include "engine/Manifest.h"
#include "engine/MediumHashes.h"
#include "engine/RunRules.h"
#include "engine/Trees.h"
#include "support/AccessRules.h"

#include <cstring>

namespace worklane {

namespace {

std::string KeyText(const RegKey& key)
{
    return key.rootName + "\\" + key.subkey;
}

// The script's key as the journal records it: its root as a type.
RegPlace PlaceOf(const RegKey& key, const std::string& subkey)
{
    return {key.root == HKEY_LOCAL_MACHINE ? RegRoot::LocalMachine : RegRoot::CurrentUser, subkey};
}

struct Entry {
    std::string name;
    DWORD attributes;
    ULONGLONG size;
};

// A copy into the temporary folder is made with rules that let only the
// administrators change it: whatever waits there for the setup to start
// it (the uninstaller copy) is started only when nobody else could have
// written it, and the user's own unelevated programs may write the
// folder.
bool InTemporaryFolder(const std::string& path)
{
    char temp[MAX_PATH];
    DWORD n = GetTempPathA(MAX_PATH, temp);
    return n > 0 && n < MAX_PATH && IsSameOrInside(path, FolderOf(std::string(temp) + "x"));
}

bool InUse(DWORD code)
{
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// Files up to this size are copied by the system in one call; larger ones
// in chunks of kChunk, so that the bar moves and Cancel is heard inside
// them (Wine never calls a copy's progress routine). A file checked
// against the medium's manifest always goes in chunks.
constexpr ULONGLONG kWholeFileCopy = 4 * 1024 * 1024;
constexpr DWORD kChunk = 1024 * 1024;

// The glue every changing step shares: each change is recorded in the
// journal before it is made, and a file another program holds open is
// asked about. Not Done: m_reason and m_at say why and where.
class Changes {
public:
    Changes(StepObserver& observer, Journal& journal) : m_observer(observer), m_journal(journal) {}

    StepResult Fail(const std::string& reason, const std::string& at)
    {
        m_reason = reason;
        m_at = at;
        return StepResult::Failed;
    }
    StepResult FailCode(DWORD code, const std::string& at)
    {
        m_code = code;
        return Fail(SystemReason(code), at);
    }

    StepResult Note(const Change& change, bool flush)
    {
        std::string problem;
        if (m_journal.Add(change, flush, problem))
            return StepResult::Done;
        return Fail(problem, std::string());
    }

    // The user's answer to a file in use: Retry goes round again.
    StepResult AskInUse(const std::string& path)
    {
        if (m_observer.FileInUse(path) == StepObserver::Answer::Retry)
            return StepResult::Done;
        m_reason = Say(EngineText::FileBusyBefore) + path + Say(EngineText::FileBusyAfter);
        m_at = path;
        return StepResult::Cancelled;
    }

    // What a copy already knows of its target's place: nothing, that the
    // folder is there, or that the run has just created the folder, so
    // that nothing lies in it (every look-up of a missing name costs a
    // read of its folder under Wine).
    enum class Place { Unknown, FolderReady, FolderNew };

    StepResult MakeFolderTree(const std::string& folder, bool* created = nullptr);
    StepResult MoveAside(const std::string& path, bool laterIfInUse = false);
    StepResult LeaveToRestart(const std::string& path);
    StepResult PrepareFile(const std::string& path, Place place = Place::Unknown);
    StepResult CopyOneFile(const std::string& from, const std::string& to, ULONGLONG size, DWORD attributes,
                           Place place);
    // Waits for the files the step's copies left to be hashed; Failed
    // when one of them is not the file the manifest names (and report
    // is set: a step that has already stopped keeps its own reason).
    StepResult SettleHashes(bool report = true);

    StepObserver& m_observer;
    Journal& m_journal;
    std::string m_reason;
    std::string m_at;
    DWORD m_code = 0;  // the system's error behind the last failure, if any

private:
    StepResult CopyInChunks(const std::string& from, const std::string& to, DWORD attributes, ULONGLONG size,
                            const ManifestEntry* expected, const std::string& name, SECURITY_ATTRIBUTES* rules);

    std::vector<char> m_buffer;
    std::unique_ptr<MediumHashes> m_hashes;
};

// Creates the folder and every missing folder above it. A folder that is
// already there is fine; a file of that name in the way is not.
StepResult Changes::MakeFolderTree(const std::string& folder, bool* created)
{
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return StepResult::Done;
        return Fail("a file of that name is in the way of the folder", folder);
    }
    std::string parent = FolderOf(folder);
    if (!parent.empty() && parent != folder) {
        StepResult r = MakeFolderTree(parent);
        if (r != StepResult::Done)
            return r;
    }
    StepResult r = Note(FolderMade{folder}, false);
    if (r != StepResult::Done)
        return r;
    if (CreateDirectoryA(folder.c_str(), nullptr)) {
        if (created)
            *created = true;
        m_observer.Advance(kUnitsPerItem);
        return StepResult::Done;
    }
    DWORD code = GetLastError();
    attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return StepResult::Done;
    return FailCode(code, folder);
}

// Renames a file or folder aside in its own folder, the same volume, so
// that it can come back whole; it is removed for real only when the run
// has finished well. laterIfInUse: a file another program holds is left
// to the next restart instead of asking about it.
StepResult Changes::MoveAside(const std::string& path, bool laterIfInUse)
{
    for (;;) {
        std::string aside = AsideName(path, m_journal.RunId(), m_journal.NextAsideNumber());
        if (aside.empty())
            return FailCode(ERROR_FILENAME_EXCED_RANGE, path);
        // A name already taken is passed over before it is recorded: undo
        // takes whatever lies under a recorded aside name for the original.
        if (GetFileAttributesA(aside.c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        StepResult r = Note(SetAside{path, aside}, true);
        if (r != StepResult::Done)
            return r;
        if (MoveFileA(path.c_str(), aside.c_str())) {
            m_observer.Advance(kUnitsPerItem);
            return StepResult::Done;
        }
        DWORD code = GetLastError();
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
            continue;
        if (!InUse(code))
            return FailCode(code, path);
        if (laterIfInUse)
            return LeaveToRestart(path);
        r = AskInUse(path);
        if (r != StepResult::Done)
            return r;
    }
}

// The system removes the file at its next start, before any program can
// hold it; an undo takes the entry off the list again.
StepResult Changes::LeaveToRestart(const std::string& path)
{
    StepResult r = Note(RemovedAtRestart{path}, true);
    if (r != StepResult::Done)
        return r;
    if (!RemoveAtRestart(path))
        return FailCode(GetLastError(), path);
    m_observer.Advance(kUnitsPerItem);
    return StepResult::Done;
}

// A copy does not replace a read-only file: Windows refuses that, and Wine
// (as root) would quietly allow it, so the engine checks for itself.
StepResult Changes::PrepareFile(const std::string& path, Place place)
{
    if (place == Place::FolderNew)
        return Note(FileMade{path}, false);
    if (place == Place::Unknown) {
        StepResult r = MakeFolderTree(FolderOf(path));
        if (r != StepResult::Done)
            return r;
    }
    StepResult r = StepResult::Done;
    DWORD existing = GetFileAttributesA(path.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES) {
        if (existing & FILE_ATTRIBUTE_DIRECTORY)
            return Fail("a folder of that name is in the way of the file", path);
        if (existing & FILE_ATTRIBUTE_READONLY)
            return Fail("the file there is read-only, so it is not replaced: " + SystemReason(ERROR_ACCESS_DENIED),
                        path);
        r = MoveAside(path);
        if (r != StepResult::Done)
            return r;
    }
    return Note(FileMade{path}, false);
}

// The copy keeps the source's attributes and time of last change, as the
// system's own copy does. With an expected entry of the medium's manifest
// every chunk is hashed as it is read, and a file that is not the one the
// distribution was made with fails its step, before the run's commit:
// here, or, for a file of more than one chunk, when the step settles.
// With rules, it is a new file that has had them from its creation on.
StepResult Changes::CopyInChunks(const std::string& from, const std::string& to, DWORD attributes, ULONGLONG size,
                                 const ManifestEntry* expected, const std::string& name, SECURITY_ATTRIBUTES* rules)
{
    HANDLE source = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return FailCode(GetLastError(), from);
    HANDLE target = CreateFileA(to.c_str(), GENERIC_WRITE, 0, rules, rules ? CREATE_NEW : CREATE_ALWAYS,
                                (attributes & ~FILE_ATTRIBUTE_DIRECTORY) | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        CloseHandle(source);
        return FailCode(code, to);
    }
    // A file of one chunk is hashed here; a larger one beside the copy,
    // in the step's chunks, and settled when the step ends.
    const bool beside = expected && size > kChunk;
    if (!beside && m_buffer.empty())
        m_buffer.resize(kChunk);
    if (beside && !m_hashes)
        m_hashes.reset(new MediumHashes(kChunk));
    const size_t file = beside ? m_hashes->Begin(*expected, name, from) : 0;
    StepResult result = StepResult::Done;
    Sha256 hash;
    ULONGLONG total = 0;
    for (;;) {
        if (m_observer.Cancelled()) {
            result = StepResult::Cancelled;
            break;
        }
        char* chunk = beside ? m_hashes->Chunk() : m_buffer.data();
        DWORD got = 0, put = 0;
        if (!ReadFile(source, chunk, kChunk, &got, nullptr)) {
            result = FailCode(GetLastError(), from);
            if (beside)
                m_hashes->Add(file, chunk, 0);
            break;
        }
        if (beside) {
            m_hashes->Add(file, chunk, got);
        } else if (expected) {
            hash.Update(chunk, got);
            total += got;
        }
        if (got == 0)
            break;
        if (!WriteFile(target, chunk, got, &put, nullptr) || put != got) {
            result = FailCode(GetLastError(), to);
            break;
        }
        m_observer.Advance(got);
        // A file on a disk reads short only at its end.
        if (got < kChunk)
            break;
    }
    if (beside)
        m_hashes->End(file, result == StepResult::Done);
    if (result == StepResult::Done && expected && !beside) {
        uint8_t digest[kSha256Size];
        hash.Final(digest);
        if (total != expected->size || memcmp(digest, expected->digest, kSha256Size) != 0)
            result = Fail(DamagedReason(name, Damage::Differs), from);
    }
    if (result == StepResult::Done) {
        FILETIME written;
        if (GetFileTime(source, nullptr, nullptr, &written))
            SetFileTime(target, nullptr, nullptr, &written);
    }
    CloseHandle(target);
    CloseHandle(source);
    if (result != StepResult::Done)
        DeleteFileA(to.c_str());
    return result;
}

StepResult Changes::SettleHashes(bool report)
{
    if (!m_hashes)
        return StepResult::Done;
    std::string name, from;
    bool whole = m_hashes->Settle(name, from);
    m_hashes.reset();
    return whole || !report ? StepResult::Done : Fail(DamagedReason(name, Damage::Differs), from);
}

// A copy made from read-only media is left writable, or the uninstall
// could not remove it later.
StepResult Changes::CopyOneFile(const std::string& from, const std::string& to, ULONGLONG size, DWORD attributes,
                                Place place)
{
    if (m_observer.Cancelled())
        return StepResult::Cancelled;
    if (m_hashes && m_hashes->Damaged())
        return SettleHashes();
    // A file of a medium with a manifest must be listed there, and is read,
    // hashed and written by the engine whatever its size.
    const Manifest* manifest = ActiveManifest();
    const ManifestEntry* expected = nullptr;
    std::string name;
    if (manifest) {
        bool inside = false;
        expected = manifest->Find(from, inside, name);
        if (inside && !expected)
            return Fail(DamagedReason(name, Damage::NotListed), from);
    }
    StepResult r = PrepareFile(to, place);
    if (r != StepResult::Done)
        return r;
    trust::AdminOnlyRules adminOnly;
    SECURITY_ATTRIBUTES* rules = InTemporaryFolder(to) ? adminOnly.Attributes() : nullptr;
    for (;;) {
        if (size > kWholeFileCopy || expected || rules) {
            r = CopyInChunks(from, to, attributes & ~FILE_ATTRIBUTE_READONLY, size, expected, name, rules);
            if (r == StepResult::Failed && InUse(m_code)) {
                r = AskInUse(m_at);
                if (r == StepResult::Done)
                    continue;
            }
            if (r != StepResult::Done)
                return r;
            break;
        }
        if (CopyFileExA(from.c_str(), to.c_str(), nullptr, nullptr, nullptr, 0)) {
            m_observer.Advance(size);
            break;
        }
        DWORD code = GetLastError();
        if (!InUse(code))
            return FailCode(code, from);
        r = AskInUse(from);
        if (r != StepResult::Done)
            return r;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    m_observer.Advance(kUnitsPerItem);
    return StepResult::Done;
}

class Runner {
public:
    Runner(const Step& step, StepObserver& observer, Journal& journal, Failure& failure)
        : m_step(step), m_changes(observer, journal), m_failure(failure)
    {
    }

    StepResult Run();

private:
    // The failure names the step's own paths or key, then the file or
    // folder inside them where it happened when that is another one.
    StepResult Finish(StepResult result)
    {
        if (result == StepResult::Done)
            return result;
        switch (m_step.verb) {
        case Verb::MakeFolder:
        case Verb::Delete:
            m_failure.details.emplace_back("Path", m_step.path);
            break;
        case Verb::Copy:
            m_failure.details.emplace_back("From", m_step.from);
            m_failure.details.emplace_back("To", m_step.to);
            break;
        case Verb::SetValue:
            m_failure.details.emplace_back("Key", KeyText(m_step.key));
            m_failure.details.emplace_back("Name", m_step.hasValueName ? m_step.valueName : "(default)");
            m_failure.details.emplace_back("Value", m_step.value);
            break;
        case Verb::DeleteKey:
            m_failure.details.emplace_back("Key", KeyText(m_step.key));
            break;
        case Verb::Shortcut:
            m_failure.details.emplace_back("Path", m_step.path);
            m_failure.details.emplace_back("Target", m_step.link.target);
            break;
        }
        const std::string& item = m_changes.m_at;
        if (!item.empty() && item != m_step.path && item != m_step.from && item != m_step.to)
            m_failure.details.emplace_back("At", item);
        m_failure.reason = m_changes.m_reason;
        return result;
    }
    StepResult Fail(const std::string& reason, const std::string& at = std::string())
    {
        return m_changes.Fail(reason, at);
    }
    StepResult FailCode(DWORD code, const std::string& at = std::string()) { return m_changes.FailCode(code, at); }

    StepResult Joined(const std::string& folder, const std::string& name, std::string& out)
    {
        out = folder + "\\" + name;
        if (out.size() < MAX_PATH)
            return StepResult::Done;
        return FailCode(ERROR_FILENAME_EXCED_RANGE, out);
    }

    StepResult ListFolder(const std::string& folder, std::vector<Entry>& entries);
    StepResult CopyTree(const std::string& from, const std::string& to);
    StepResult Copy();
    StepResult Delete();
    StepResult SetValue();
    StepResult DeleteKey();
    StepResult Shortcut();

    const Step& m_step;
    Changes m_changes;
    Failure& m_failure;
};

StepResult Runner::Run()
{
    switch (m_step.verb) {
    case Verb::MakeFolder:
        return Finish(m_changes.MakeFolderTree(m_step.path));
    case Verb::Copy:
        return Finish(Copy());
    case Verb::Delete:
        return Finish(Delete());
    case Verb::SetValue:
        return Finish(SetValue());
    case Verb::DeleteKey:
        return Finish(DeleteKey());
    case Verb::Shortcut:
        return Finish(Shortcut());
    }
    return Finish(FailCode(ERROR_INVALID_FUNCTION));
}

// The folder's entries, read completely before anything in it changes.
StepResult Runner::ListFolder(const std::string& folder, std::vector<Entry>& entries)
{
    std::string pattern;
    StepResult r = Joined(folder, "*", pattern);
    if (r != StepResult::Done)
        return r;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND ? StepResult::Done : FailCode(code, folder);
    }
    do {
        if (lstrcmpA(data.cFileName, ".") != 0 && lstrcmpA(data.cFileName, "..") != 0)
            entries.push_back({data.cFileName, data.dwFileAttributes,
                               (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
    } while (FindNextFileA(find, &data));
    DWORD code = GetLastError();
    FindClose(find);
    return code == ERROR_NO_MORE_FILES ? StepResult::Done : FailCode(code, folder);
}

StepResult Runner::CopyTree(const std::string& from, const std::string& to)
{
    bool created = false;
    StepResult r = m_changes.MakeFolderTree(to, &created);
    if (r != StepResult::Done)
        return r;
    const Changes::Place place = created ? Changes::Place::FolderNew : Changes::Place::FolderReady;
    std::vector<Entry> entries;
    r = ListFolder(from, entries);
    if (r != StepResult::Done)
        return r;
    for (const Entry& entry : entries) {
        std::string source, target;
        if ((r = Joined(from, entry.name, source)) != StepResult::Done ||
            (r = Joined(to, entry.name, target)) != StepResult::Done)
            return r;
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            r = CopyTree(source, target);
        } else {
            m_changes.m_observer.Item(Say(EngineText::ItemCopying) + source);
            r = m_changes.CopyOneFile(source, target, entry.size, entry.attributes, place);
        }
        if (r != StepResult::Done)
            return r;
    }
    return StepResult::Done;
}

StepResult Runner::Copy()
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(m_step.from.c_str(), GetFileExInfoStandard, &data)) {
        DWORD code = GetLastError();
        bool inside = false;
        std::string name;
        const Manifest* manifest = ActiveManifest();
        if (manifest && manifest->Find(m_step.from, inside, name))
            return Fail(DamagedReason(name, Damage::Missing));
        return FailCode(code);
    }
    StepResult r = StepResult::Done;
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        r = m_changes.CopyOneFile(m_step.from, m_step.to, size, data.dwFileAttributes, Changes::Place::Unknown);
    } else if (IsSameOrInside(m_step.to, m_step.from)) {
        return Fail("the destination lies inside the folder being copied");
    } else {
        r = CopyTree(m_step.from, m_step.to);
    }
    // What is still being hashed is waited for even when the step stopped.
    StepResult settled = m_changes.SettleHashes(r == StepResult::Done);
    return r != StepResult::Done ? r : settled;
}

// Something already absent counts as deleted: a second uninstall, or one
// after the user removed a file by hand, must not stop on it. A file or a
// whole folder (a junction or link as the link itself) is renamed aside,
// so that undo can put it back whole; a file another program holds goes
// at the next restart.
StepResult Runner::Delete()
{
    DWORD attributes = GetFileAttributesA(m_step.path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? StepResult::Done : FailCode(code);
    }
    if (m_changes.m_observer.Cancelled())
        return StepResult::Cancelled;
    return m_changes.MoveAside(m_step.path, !(attributes & FILE_ATTRIBUTE_DIRECTORY));
}

// Every key the value's key needs that is not there yet is recorded as
// created, and the value's earlier type and data as they were.
StepResult Runner::SetValue()
{
    const RegKey& k = m_step.key;
    HKEY key;
    if (RegOpenKeyExA(k.root, k.subkey.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        size_t cut = 0;
        bool missing = false;
        while (cut != std::string::npos) {
            cut = k.subkey.find('\\', cut + 1);
            std::string prefix = k.subkey.substr(0, cut);
            if (!missing) {
                HKEY probe;
                if (RegOpenKeyExA(k.root, prefix.c_str(), 0, KEY_QUERY_VALUE, &probe) == ERROR_SUCCESS) {
                    RegCloseKey(probe);
                    continue;
                }
                missing = true;
            }
            StepResult r = m_changes.Note(KeyMade{PlaceOf(k, prefix)}, false);
            if (r != StepResult::Done)
                return r;
        }
        LONG e = RegCreateKeyExA(k.root, k.subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
        if (e != ERROR_SUCCESS)
            return FailCode(static_cast<DWORD>(e));
    }
    const char* name = m_step.hasValueName ? m_step.valueName.c_str() : nullptr;
    DWORD type = REG_NONE, size = 0;
    std::string earlier;
    LONG e = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    bool existed = e == ERROR_SUCCESS;
    if (existed && size) {
        earlier.resize(size);
        e = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&earlier[0]), &size);
        earlier.resize(e == ERROR_SUCCESS ? size : 0);
    }
    StepResult r = m_changes.Note(
        ValueSet{PlaceOf(k, k.subkey), m_step.hasValueName, m_step.hasValueName ? m_step.valueName : std::string(),
                 existed, type, earlier}, true);
    if (r != StepResult::Done) {
        RegCloseKey(key);
        return r;
    }
    DWORD number = m_step.installSize ? KiBRoundedUp(InstalledBytes(m_step.path)) : m_step.number;
    if (m_step.valueType == REG_DWORD)
        e = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    else
        e = RegSetValueExA(key, name, 0, m_step.valueType, reinterpret_cast<const BYTE*>(m_step.value.c_str()),
                           static_cast<DWORD>(m_step.value.size() + 1));
    RegCloseKey(key);
    m_changes.m_observer.Advance(kUnitsPerItem);
    return e == ERROR_SUCCESS ? StepResult::Done : FailCode(static_cast<DWORD>(e));
}

// The key's whole tree is saved in the journal before it goes.
StepResult Runner::DeleteKey()
{
    std::vector<SavedKey> saved;
    LONG e = SaveKeyTree(m_step.key.root, m_step.key.subkey, saved);
    if (e == ERROR_FILE_NOT_FOUND)
        return StepResult::Done;
    if (e != ERROR_SUCCESS)
        return FailCode(static_cast<DWORD>(e));
    StepResult r = m_changes.Note(KeyDeleted{PlaceOf(m_step.key, m_step.key.subkey), std::move(saved)}, true);
    if (r != StepResult::Done)
        return r;
    e = RegDeleteTreeA(m_step.key.root, m_step.key.subkey.c_str());
    m_changes.m_observer.Advance(kUnitsPerItem);
    return e == ERROR_SUCCESS || e == ERROR_FILE_NOT_FOUND ? StepResult::Done : FailCode(static_cast<DWORD>(e));
}

// The link's folder is made as <mkdir> would; a link already there is
// set aside and replaced, but, as with <copy>, not a read-only one.
StepResult Runner::Shortcut()
{
    if (m_changes.m_observer.Cancelled())
        return StepResult::Cancelled;
    StepResult r = m_changes.PrepareFile(m_step.path);
    if (r != StepResult::Done)
        return r;
    HRESULT hr = WriteShellLink(m_step.link, m_step.path);
    m_changes.m_observer.Advance(kUnitsPerItem);
    return SUCCEEDED(hr) ? StepResult::Done : Fail(HResultReason(hr));
}

}  // namespace

std::string DescribeStep(const Step& step)
{
    switch (step.verb) {
    case Verb::MakeFolder:
        return Say(EngineText::ItemCreating) + step.path;
    case Verb::Copy:
        return Say(EngineText::ItemCopying) + step.from;
    case Verb::Delete:
        return Say(EngineText::ItemDeleting) + step.path;
    case Verb::SetValue:
        return Say(EngineText::ItemWriting) + KeyText(step.key) +
               (step.hasValueName ? "\\" + step.valueName : std::string());
    case Verb::DeleteKey:
        return Say(EngineText::ItemRemoving) + KeyText(step.key);
    case Verb::Shortcut:
        return Say(EngineText::ItemShortcut) + step.path;
    }
    return std::string();
}

StepResult RunStep(const Step& step, StepObserver& observer, Journal& journal, Failure& failure)
{
    failure = Failure();
    failure.step = StepName(step.element, step.line);
    failure.beforeAnyStep = false;
    return Runner(step, observer, journal, failure).Run();
}

StepResult PrepareFile(const std::string& path, StepObserver& observer, Journal& journal, std::string& reason,
                       std::string& at)
{
    Changes changes(observer, journal);
    StepResult r = changes.PrepareFile(path);
    reason = changes.m_reason;
    at = changes.m_at;
    return r;
}

}  // namespace worklane
