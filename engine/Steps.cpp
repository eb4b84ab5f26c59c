#include "engine/Steps.h"

namespace worklane {

namespace {

std::string KeyText(const RegKey& key)
{
    return key.rootName + "\\" + key.subkey;
}

struct Entry {
    std::string name;
    DWORD attributes;
    ULONGLONG size;
};

ULONGLONG SizeOf(DWORD high, DWORD low)
{
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

// A file another program holds open, as the system reports it.
bool InUse(DWORD code)
{
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// The units below folder: its files' sizes (withBytes) and kItemUnits for
// each file. Links to folders are entered only where the step itself
// would enter them (withBytes: a copy).
ULONGLONG TreeUnits(const std::string& folder, bool withBytes)
{
    ULONGLONG units = 0;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if (lstrcmpA(data.cFileName, ".") == 0 || lstrcmpA(data.cFileName, "..") == 0)
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (withBytes || !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                units += TreeUnits(folder + "\\" + data.cFileName, withBytes);
            continue;
        }
        units += kItemUnits;
        if (withBytes)
            units += SizeOf(data.nFileSizeHigh, data.nFileSizeLow);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return units;
}

class Runner {
public:
    Runner(const Step& step, StepObserver& observer, Failure& failure)
        : m_step(step), m_observer(observer), m_failure(failure)
    {
    }

    bool Run();

private:
    static DWORD CALLBACK CopyProgress(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER,
                                       DWORD, DWORD, HANDLE, HANDLE, LPVOID data);

    // The failure names the step's own paths or key, then the file or
    // folder inside them where it happened when that is another one.
    bool Fail(const std::string& reason, const std::string& item = std::string())
    {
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
        if (!item.empty() && item != m_step.path && item != m_step.from && item != m_step.to)
            m_failure.details.emplace_back("At", item);
        m_failure.reason = reason;
        return false;
    }
    bool FailCode(DWORD code, const std::string& item = std::string()) { return Fail(SystemReason(code), item); }
    // Between two pieces of work: FALSE once the user has stopped the run.
    bool GoOn() { return !m_observer.Cancelled() || Fail("the run was stopped"); }

    bool Joined(const std::string& folder, const std::string& name, std::string& out)
    {
        out = folder + "\\" + name;
        if (out.size() < MAX_PATH)
            return true;
        return FailCode(ERROR_FILENAME_EXCED_RANGE, out);
    }

    bool MakeFolderTree(const std::string& folder, bool* created = nullptr);
    bool ListFolder(const std::string& folder, std::vector<Entry>& entries);
    bool CopyOneFile(const std::string& from, const std::string& to, ULONGLONG size, DWORD attributes,
                     bool intoNewFolder);
    bool CopyTree(const std::string& from, const std::string& to, bool intoNewFolder);
    bool DeleteOneFile(const std::string& path, DWORD attributes);
    bool DeleteTree(const std::string& folder);
    bool Copy();
    bool Delete();
    bool SetValue();
    bool DeleteKey();
    bool Shortcut();

    const Step& m_step;
    StepObserver& m_observer;
    Failure& m_failure;
    ULONGLONG m_copied = 0;  // of the file being copied, as told to the observer
};

// Tells the observer the bytes copied since the last call, and stops the
// copy between two chunks once the user has stopped the run.
DWORD CALLBACK Runner::CopyProgress(LARGE_INTEGER, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD,
                                    HANDLE, HANDLE, LPVOID data)
{
    auto* self = static_cast<Runner*>(data);
    auto now = static_cast<ULONGLONG>(done.QuadPart);
    if (now > self->m_copied) {
        self->m_observer.Advance(now - self->m_copied);
        self->m_copied = now;
    }
    return self->m_observer.Cancelled() ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}

bool Runner::Run()
{
    switch (m_step.verb) {
    case Verb::MakeFolder:
        return MakeFolderTree(m_step.path);
    case Verb::Copy:
        return Copy();
    case Verb::Delete:
        return Delete();
    case Verb::SetValue:
        return SetValue();
    case Verb::DeleteKey:
        return DeleteKey();
    case Verb::Shortcut:
        return Shortcut();
    }
    return FailCode(ERROR_INVALID_FUNCTION);
}

// Creates the folder and every missing folder above it. A folder that is
// already there is fine; a file of that name in the way is not. created
// tells whether the folder itself was made here.
bool Runner::MakeFolderTree(const std::string& folder, bool* created)
{
    if (created)
        *created = false;
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return true;
        return Fail("a file of that name is in the way of the folder", folder);
    }
    std::string parent = FolderOf(folder);
    if (!parent.empty() && parent != folder && !MakeFolderTree(parent))
        return false;
    if (CreateDirectoryA(folder.c_str(), nullptr)) {
        if (created)
            *created = true;
        return true;
    }
    DWORD code = GetLastError();
    attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    return FailCode(code, folder);
}

// The folder's entries, read completely before anything in it changes.
bool Runner::ListFolder(const std::string& folder, std::vector<Entry>& entries)
{
    std::string pattern;
    if (!Joined(folder, "*", pattern))
        return false;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || FailCode(code, folder);
    }
    do {
        if (lstrcmpA(data.cFileName, ".") != 0 && lstrcmpA(data.cFileName, "..") != 0)
            entries.push_back({data.cFileName, data.dwFileAttributes, SizeOf(data.nFileSizeHigh, data.nFileSizeLow)});
    } while (FindNextFileA(find, &data));
    DWORD code = GetLastError();
    FindClose(find);
    return code == ERROR_NO_MORE_FILES || FailCode(code, folder);
}

// Copies over an existing file, but not over a read-only one: Windows
// refuses that, and Wine (as root) would quietly allow it, so the engine
// checks for itself. A copy from read-only media is left writable, or the
// uninstall could not remove it later. In a folder this run has just made
// there is nothing to replace, and nothing is looked for: under Wine a
// name that is not there costs a read of its whole folder.
bool Runner::CopyOneFile(const std::string& from, const std::string& to, ULONGLONG size, DWORD attributes,
                         bool intoNewFolder)
{
    if (!intoNewFolder) {
        bool created = false;
        if (!MakeFolderTree(FolderOf(to), &created))
            return false;
        DWORD existing = created ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(to.c_str());
        if (existing != INVALID_FILE_ATTRIBUTES) {
            if (existing & FILE_ATTRIBUTE_DIRECTORY)
                return Fail("a folder of that name is in the way of the file", to);
            if (existing & FILE_ATTRIBUTE_READONLY)
                return Fail("the file there is read-only, so it is not replaced: " +
                                SystemReason(ERROR_ACCESS_DENIED),
                            to);
        }
    }
    for (;;) {
        m_copied = 0;
        if (CopyFileExA(from.c_str(), to.c_str(), CopyProgress, this, nullptr, 0))
            break;
        DWORD code = GetLastError();
        if (!GoOn())
            return false;
        if (!InUse(code) || m_observer.FileInUse(to) != StepObserver::Answer::Retry)
            return FailCode(code, from);
    }
    // The system need not report the chunks (Wine's copy does not): what it
    // did not report counts once the file is there.
    m_observer.Advance(kItemUnits + (size > m_copied ? size - m_copied : 0));
    // The copy has the source's attributes.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(to.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return true;
}

// Copies the folder's content into to, which is made first when missing.
// Below a folder made here every folder is new as well.
bool Runner::CopyTree(const std::string& from, const std::string& to, bool intoNewFolder)
{
    bool created = intoNewFolder;
    if (intoNewFolder ? !CreateDirectoryA(to.c_str(), nullptr) && !MakeFolderTree(to)
                      : !MakeFolderTree(to, &created))
        return false;
    std::vector<Entry> entries;
    if (!ListFolder(from, entries))
        return false;
    for (const Entry& entry : entries) {
        std::string source, target;
        if (!Joined(from, entry.name, source) || !Joined(to, entry.name, target))
            return false;
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!CopyTree(source, target, created))
                return false;
            continue;
        }
        if (!GoOn())
            return false;
        m_observer.Item("Copying " + source);
        if (!CopyOneFile(source, target, entry.size, entry.attributes, created))
            return false;
    }
    return true;
}

bool Runner::Copy()
{
    WIN32_FILE_ATTRIBUTE_DATA source;
    if (!GetFileAttributesExA(m_step.from.c_str(), GetFileExInfoStandard, &source))
        return FailCode(GetLastError());
    DWORD attributes = source.dwFileAttributes;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return CopyOneFile(m_step.from, m_step.to, SizeOf(source.nFileSizeHigh, source.nFileSizeLow), attributes,
                           false);
    if (IsSameOrInside(m_step.to, m_step.from))
        return Fail("the destination lies inside the folder being copied");
    return CopyTree(m_step.from, m_step.to, false);
}

// attributes as the folder's listing or the step's own look found them.
bool Runner::DeleteOneFile(const std::string& path, DWORD attributes)
{
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    for (;;) {
        if (DeleteFileA(path.c_str()))
            break;
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND)
            break;
        if (!InUse(code) || m_observer.FileInUse(path) != StepObserver::Answer::Retry)
            return FailCode(code, path);
        if (!GoOn())
            return false;
    }
    m_observer.Advance(kItemUnits);
    return true;
}

// Removes the folder with everything in it. A folder that is a junction
// or a symbolic link is removed as a link: what it points at is not ours.
bool Runner::DeleteTree(const std::string& folder)
{
    std::vector<Entry> entries;
    if (!ListFolder(folder, entries))
        return false;
    for (const Entry& entry : entries) {
        std::string path;
        if (!Joined(folder, entry.name, path))
            return false;
        if (!GoOn())
            return false;
        bool done;
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            done = DeleteTree(path);
        } else if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            done = RemoveDirectoryA(path.c_str()) || FailCode(GetLastError(), path);
        } else {
            m_observer.Item("Deleting " + path);
            done = DeleteOneFile(path, entry.attributes);
        }
        if (!done)
            return false;
    }
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(folder.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return RemoveDirectoryA(folder.c_str()) || FailCode(GetLastError(), folder);
}

// Something already absent counts as deleted: a second uninstall, or one
// after the user removed a file by hand, must not stop on it.
bool Runner::Delete()
{
    DWORD attributes = GetFileAttributesA(m_step.path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || FailCode(code);
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return DeleteOneFile(m_step.path, attributes);
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return RemoveDirectoryA(m_step.path.c_str()) || FailCode(GetLastError());
    return DeleteTree(m_step.path);
}

bool Runner::SetValue()
{
    HKEY key;
    LONG e = RegCreateKeyExA(m_step.key.root, m_step.key.subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_SET_VALUE, nullptr, &key, nullptr);
    if (e != ERROR_SUCCESS)
        return FailCode(static_cast<DWORD>(e));
    const char* name = m_step.hasValueName ? m_step.valueName.c_str() : nullptr;
    if (m_step.valueType == REG_DWORD)
        e = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_step.number),
                           sizeof m_step.number);
    else
        e = RegSetValueExA(key, name, 0, m_step.valueType, reinterpret_cast<const BYTE*>(m_step.value.c_str()),
                           static_cast<DWORD>(m_step.value.size() + 1));
    RegCloseKey(key);
    return e == ERROR_SUCCESS || FailCode(static_cast<DWORD>(e));
}

bool Runner::DeleteKey()
{
    LONG e = RegDeleteTreeA(m_step.key.root, m_step.key.subkey.c_str());
    return e == ERROR_SUCCESS || e == ERROR_FILE_NOT_FOUND || FailCode(static_cast<DWORD>(e));
}

// The link's folder is made as <mkdir> would; a link already there is
// replaced, but, as with <copy>, not a read-only one.
bool Runner::Shortcut()
{
    if (!MakeFolderTree(FolderOf(m_step.path)))
        return false;
    DWORD existing = GetFileAttributesA(m_step.path.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES) {
        if (existing & FILE_ATTRIBUTE_DIRECTORY)
            return Fail("a folder of that name is in the way of the shortcut");
        if (existing & FILE_ATTRIBUTE_READONLY)
            return Fail("the shortcut there is read-only, so it is not replaced: " +
                        SystemReason(ERROR_ACCESS_DENIED));
    }
    HRESULT hr = WriteShellLink(m_step.link, m_step.path);
    return SUCCEEDED(hr) || Fail(HResultReason(hr));
}

}  // namespace

std::string DescribeStep(const Step& step)
{
    switch (step.verb) {
    case Verb::MakeFolder:
        return "Creating " + step.path;
    case Verb::Copy:
        return "Copying " + step.from;
    case Verb::Delete:
        return "Deleting " + step.path;
    case Verb::SetValue:
        return "Writing " + KeyText(step.key) + (step.hasValueName ? "\\" + step.valueName : std::string());
    case Verb::DeleteKey:
        return "Removing " + KeyText(step.key);
    case Verb::Shortcut:
        return "Creating the shortcut " + step.path;
    }
    return std::string();
}

ULONGLONG StepUnits(const Step& step)
{
    DWORD attributes;
    switch (step.verb) {
    case Verb::Copy:
        attributes = GetFileAttributesA(step.from.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return 0;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return TreeUnits(step.from, true);
        {
            WIN32_FILE_ATTRIBUTE_DATA data;
            if (!GetFileAttributesExA(step.from.c_str(), GetFileExInfoStandard, &data))
                return kItemUnits;
            return kItemUnits + SizeOf(data.nFileSizeHigh, data.nFileSizeLow);
        }
    case Verb::Delete:
        attributes = GetFileAttributesA(step.path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return 0;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return kItemUnits;
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? 0 : TreeUnits(step.path, false);
    case Verb::MakeFolder:
    case Verb::SetValue:
    case Verb::DeleteKey:
        return kItemUnits;
    }
    return 0;
}

bool RunStep(const Step& step, StepObserver& observer, Failure& failure)
{
    failure = Failure();
    failure.step = StepName(step.element, step.line);
    failure.beforeAnyStep = false;
    if (!Runner(step, observer, failure).Run())
        return false;
    if (step.verb == Verb::MakeFolder || step.verb == Verb::SetValue || step.verb == Verb::DeleteKey)
        observer.Advance(kItemUnits);
    return true;
}

}  // namespace worklane
