#include "engine/Trees.h"

#include "engine/RunRules.h"

namespace worklane {

LONG SaveKeyTree(HKEY root, const std::string& subkey, std::vector<SavedKey>& keys)
{
    std::vector<std::string> pending{std::string()};
    while (!pending.empty()) {
        std::string relative = pending.back();
        pending.pop_back();
        std::string path = relative.empty() ? subkey : subkey + "\\" + relative;
        HKEY key;
        LONG e = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key);
        if (e != ERROR_SUCCESS)
            return e;
        SavedKey saved;
        saved.path = relative;
        std::vector<std::string> children;
        for (DWORD i = 0;; ++i) {
            char name[16384];
            DWORD nameSize = sizeof name;
            DWORD type = 0, dataSize = 0;
            e = RegEnumValueA(key, i, name, &nameSize, nullptr, &type, nullptr, &dataSize);
            if (e == ERROR_NO_MORE_ITEMS)
                break;
            if (e != ERROR_SUCCESS) {
                RegCloseKey(key);
                return e;
            }
            std::string data(dataSize, '\0');
            nameSize = sizeof name;
            e = RegEnumValueA(key, i, name, &nameSize, nullptr, &type,
                              reinterpret_cast<BYTE*>(data.empty() ? nullptr : &data[0]), &dataSize);
            if (e != ERROR_SUCCESS) {
                RegCloseKey(key);
                return e;
            }
            data.resize(dataSize);
            saved.values.push_back({std::string(name, nameSize), type, data});
        }
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD nameSize = sizeof name;
            e = RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
            if (e == ERROR_NO_MORE_ITEMS)
                break;
            if (e != ERROR_SUCCESS) {
                RegCloseKey(key);
                return e;
            }
            children.push_back(relative.empty() ? std::string(name, nameSize)
                                                : relative + "\\" + std::string(name, nameSize));
        }
        RegCloseKey(key);
        keys.push_back(std::move(saved));
        for (size_t i = children.size(); i-- > 0;)
            pending.push_back(children[i]);
    }
    return ERROR_SUCCESS;
}

namespace {

constexpr char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char kPendingRemovals[] = "PendingFileRenameOperations";

// A file another program holds open, or runs, is left to the restart; a
// folder only when something in it was.
bool Later(const std::string& path, std::vector<std::string>* atRestart, bool folder, size_t laterBefore)
{
    DWORD code = GetLastError();
    if (!atRestart)
        return false;
    bool inUse = folder ? atRestart->size() > laterBefore
                        : code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_ACCESS_DENIED;
    if (!inUse || !RemoveAtRestart(path))
        return false;
    atRestart->push_back(path);
    return true;
}

// The entry's attributes come from the folder listing, so that removing a
// large tree costs no more calls than the removal itself.
bool RemoveEntry(const std::string& path, DWORD attributes, std::vector<std::string>* atRestart)
{
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return DeleteFileA(path.c_str()) || Later(path, atRestart, false, 0);
    const size_t laterBefore = atRestart ? atRestart->size() : 0;
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (lstrcmpA(data.cFileName, ".") != 0 && lstrcmpA(data.cFileName, "..") != 0)
                    RemoveEntry(path + "\\" + data.cFileName, data.dwFileAttributes, atRestart);
            } while (FindNextFileA(find, &data));
            FindClose(find);
        }
    }
    return RemoveDirectoryA(path.c_str()) || Later(path, atRestart, true, laterBefore);
}

}  // namespace

bool RemoveForGood(const std::string& path, std::vector<std::string>* atRestart)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || RemoveEntry(path, attributes, atRestart);
}

bool RemoveAtRestart(const std::string& path)
{
    return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

bool TakeBackRestartRemoval(const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return true;
    DWORD type = REG_NONE, size = 0;
    LONG e = RegQueryValueExA(key, kPendingRemovals, nullptr, &type, nullptr, &size);
    std::string list(size, '\0');
    if (e == ERROR_SUCCESS && size)
        e = RegQueryValueExA(key, kPendingRemovals, nullptr, &type, reinterpret_cast<BYTE*>(&list[0]), &size);
    bool done = true;
    if (e == ERROR_SUCCESS && type == REG_MULTI_SZ) {
        list.resize(size);
        if (DropRestartRemoval(list, path)) {
            e = list.empty() ? RegDeleteValueA(key, kPendingRemovals)
                             : RegSetValueExA(key, kPendingRemovals, 0, REG_MULTI_SZ,
                                              reinterpret_cast<const BYTE*>(list.data()),
                                              static_cast<DWORD>(list.size()));
            done = e == ERROR_SUCCESS;
        }
    }
    RegCloseKey(key);
    return done;
}

}  // namespace worklane
