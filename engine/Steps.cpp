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
};

DWORD CALLBACK CopyProgress(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                            DWORD, HANDLE, HANDLE, LPVOID data)
{
    auto* observer = static_cast<StepObserver*>(data);
    observer->Fraction(static_cast<ULONGLONG>(done.QuadPart), static_cast<ULONGLONG>(total.QuadPart));
    observer->Pump();
    return PROGRESS_CONTINUE;
}

class Runner {
public:
    Runner(const Step& step, StepObserver& observer, Failure& failure)
        : m_step(step), m_observer(observer), m_failure(failure)
    {
    }

    bool Run();

private:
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

    bool Joined(const std::string& folder, const std::string& name, std::string& out)
    {
        out = folder + "\\" + name;
        if (out.size() < MAX_PATH)
            return true;
        return FailCode(ERROR_FILENAME_EXCED_RANGE, out);
    }

    bool MakeFolderTree(const std::string& folder);
    bool ListFolder(const std::string& folder, std::vector<Entry>& entries);
    bool CopyOneFile(const std::string& from, const std::string& to);
    bool CopyTree(const std::string& from, const std::string& to);
    bool DeleteOneFile(const std::string& path);
    bool DeleteTree(const std::string& folder);
    bool Copy();
    bool Delete();
    bool SetValue();
    bool DeleteKey();
    bool Shortcut();

    const Step& m_step;
    StepObserver& m_observer;
    Failure& m_failure;
};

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
// already there is fine; a file of that name in the way is not.
bool Runner::MakeFolderTree(const std::string& folder)
{
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return true;
        return Fail("a file of that name is in the way of the folder", folder);
    }
    std::string parent = FolderOf(folder);
    if (!parent.empty() && parent != folder && !MakeFolderTree(parent))
        return false;
    if (CreateDirectoryA(folder.c_str(), nullptr))
        return true;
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
            entries.push_back({data.cFileName, data.dwFileAttributes});
    } while (FindNextFileA(find, &data));
    DWORD code = GetLastError();
    FindClose(find);
    return code == ERROR_NO_MORE_FILES || FailCode(code, folder);
}

// Copies over an existing file, but not over a read-only one: Windows
// refuses that, and Wine (as root) would quietly allow it, so the engine
// checks for itself. A copy from read-only media is left writable, or the
// uninstall could not remove it later.
bool Runner::CopyOneFile(const std::string& from, const std::string& to)
{
    if (!MakeFolderTree(FolderOf(to)))
        return false;
    DWORD existing = GetFileAttributesA(to.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES) {
        if (existing & FILE_ATTRIBUTE_DIRECTORY)
            return Fail("a folder of that name is in the way of the file", to);
        if (existing & FILE_ATTRIBUTE_READONLY)
            return Fail("the file there is read-only, so it is not replaced: " + SystemReason(ERROR_ACCESS_DENIED),
                        to);
    }
    m_observer.Fraction(0, 0);
    if (!CopyFileExA(from.c_str(), to.c_str(), CopyProgress, &m_observer, nullptr, 0))
        return FailCode(GetLastError(), from);
    DWORD copied = GetFileAttributesA(to.c_str());
    if (copied != INVALID_FILE_ATTRIBUTES && (copied & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(to.c_str(), copied & ~FILE_ATTRIBUTE_READONLY);
    return true;
}

bool Runner::CopyTree(const std::string& from, const std::string& to)
{
    if (!MakeFolderTree(to))
        return false;
    std::vector<Entry> entries;
    if (!ListFolder(from, entries))
        return false;
    for (const Entry& entry : entries) {
        std::string source, target;
        if (!Joined(from, entry.name, source) || !Joined(to, entry.name, target))
            return false;
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!CopyTree(source, target))
                return false;
            continue;
        }
        m_observer.Item("Copying " + source);
        if (!CopyOneFile(source, target))
            return false;
    }
    return true;
}

bool Runner::Copy()
{
    DWORD attributes = GetFileAttributesA(m_step.from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FailCode(GetLastError());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return CopyOneFile(m_step.from, m_step.to);
    if (IsSameOrInside(m_step.to, m_step.from))
        return Fail("the destination lies inside the folder being copied");
    return CopyTree(m_step.from, m_step.to);
}

bool Runner::DeleteOneFile(const std::string& path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (DeleteFileA(path.c_str()))
        return true;
    DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || FailCode(code, path);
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
        m_observer.Pump();
        bool done;
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) && !(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            done = DeleteTree(path);
        } else if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            done = RemoveDirectoryA(path.c_str()) || FailCode(GetLastError(), path);
        } else {
            m_observer.Item("Deleting " + path);
            done = DeleteOneFile(path);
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
        return DeleteOneFile(m_step.path);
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

bool RunStep(const Step& step, StepObserver& observer, Failure& failure)
{
    failure = Failure();
    failure.step = StepName(step.element, step.line);
    failure.beforeAnyStep = false;
    return Runner(step, observer, failure).Run();
}

}  // namespace worklane
