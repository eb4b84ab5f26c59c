/*
 * Gives tests disposable folders, plain file access and text pictures of disk and registry state
 * that can be compared with ==. Two recursive walks, one over folders and one over keys, turn what
 * they find into lines of text, so a test takes one picture before a run and one after. The folder
 * walks build on FolderNames and ReadText, and writing and copying build on MakeFolders. Failures
 * throw nothing: readers answer "<missing>" or an empty result, while writers simply return.
 */
#include "tests/engine/TestFiles.h"

#include <shlobj.h>

#include <algorithm>

namespace enginetest {

namespace {

std::string WithoutTrailingBackslash(std::string s)
{
    // The size test spares a drive root: "C:\" has three characters and keeps its backslash, while
    // "C:\Temp\" becomes "C:\Temp".
    if (s.size() > 3 && s.back() == '\\')
        s.pop_back();
    return s;
}

}  // namespace

std::string TestBinFolder()
{
    return std::string(KY_TESTBIN_DIR) + "\\engine\\bin";
}

std::string TempFolder()
{
    char buf[MAX_PATH];
    // On success this returns the length without the terminator, and for a short buffer the size
    // it needs. So n is below MAX_PATH only when buf holds the whole path; 0 means failure.
    DWORD n = GetTempPathA(MAX_PATH, buf);
    return WithoutTrailingBackslash(n > 0 && n < MAX_PATH ? std::string(buf) : std::string("C:\\windows\\temp"));
}

std::string ProgramFilesFolder()
{
    char buf[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("ProgramFiles", buf, MAX_PATH);
    return WithoutTrailingBackslash(n > 0 && n < MAX_PATH ? std::string(buf) : std::string("C:\\Program Files"));
}

std::string ShellFolder(int csidl)
{
    char buf[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf)))
        return std::string();
    return WithoutTrailingBackslash(buf);
}

ScratchFolder::ScratchFolder(const std::string& name)
{
    static LONG counter;
    // Process id and tick count keep runs apart, and the counter separates folders made in one
    // process within the same tick.
    m_path = TempFolder() + "\\" + name + "-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(GetTickCount()) + "-" + std::to_string(InterlockedIncrement(&counter));
    // Clears whatever an earlier run may have left under the same name, so that the test starts
    // with an empty folder.
    harness::RemoveTree(m_path);
    MakeFolders(m_path);
}

ScratchFolder::~ScratchFolder()
{
    harness::RemoveTree(m_path);
}

void MakeFolders(const std::string& path)
{
    // Starts after the drive root, so "C:\a\b" creates "C:\a" in the loop and "C:\a\b" after it.
    // Results are ignored because a level that already exists also makes the call fail.
    size_t at = path.find('\\', 3);
    while (at != std::string::npos) {
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
        at = path.find('\\', at + 1);
    }
    CreateDirectoryA(path.c_str(), nullptr);
}

void WriteText(const std::string& path, const std::string& text)
{
    // The path must contain a backslash: what stands before the last one is taken as the folder to
    // create.
    MakeFolders(path.substr(0, path.rfind('\\')));
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

std::string ReadText(const std::string& path)
{
    // Sharing is for reading only, so a file that another handle has open for writing gives
    // "<missing>" just like an absent one.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string text;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(file, buf, sizeof buf, &n, nullptr) && n > 0)
        text.append(buf, n);
    CloseHandle(file);
    return text;
}

bool IsFolder(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be ruled
    // out first.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    // A missing folder gives the same empty list as an empty one; callers that care must ask
    // IsFolder.
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = data.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // The order of enumeration depends on the file system, and sorting makes two lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

void ListInto(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    for (const std::string& name : FolderNames(folder)) {
        std::string path = folder + "\\" + name;
        if (IsFolder(path)) {
            // The trailing backslash marks a folder: "sub\" comes first, then its content, such as
            // "sub\a.txt 5".
            out.push_back(prefix + name + "\\");
            ListInto(path, prefix + name + "\\", out);
        } else {
            out.push_back(prefix + name + " " + std::to_string(ReadText(path).size()));
        }
    }
}

}  // namespace

std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> out;
    ListInto(folder, "", out);
    return out;
}

namespace {

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Unsigned, because a negative char would index before the digits. Byte 0xAF gives c >> 4 = 10
    // and c & 15 = 15, so "af".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Mixes each byte in by xor and then a multiplication that wraps at 64 bits, so the order of bytes
// counts as well as their values. Different digests prove different content; equal ones only make
// equality very likely.
std::string Digest(const std::string& bytes)
{
    unsigned long long h = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char text[24];
    // Printed as two 32-bit halves, padded with zeros to 16 digits in all.
    wsprintfA(text, "%08lx%08lx", static_cast<unsigned long>(h >> 32), static_cast<unsigned long>(h));
    return text;
}

void SnapshotInto(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    for (const std::string& name : FolderNames(folder)) {
        std::string path = folder + "\\" + name;
        DWORD attributes = GetFileAttributesA(path.c_str());
        std::string line = prefix + name + " attributes " + std::to_string(attributes);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            out.push_back(line + " folder");
            SnapshotInto(path, prefix + name + "\\", out);
        } else {
            std::string content = ReadText(path);
            out.push_back(line + " size " + std::to_string(content.size()) + " " + Digest(content));
        }
    }
}

void KeyInto(HKEY root, const std::string& subkey, const std::string& prefix, std::vector<std::string>& out)
{
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // Written even for a key without values or subkeys, which is how KeySnapshot tells an empty
    // key from a missing one.
    out.push_back("key " + prefix);
    for (DWORD i = 0;; ++i) {
        char name[1024];
        // Both sizes are set afresh on each pass, since the call replaces the buffer's capacity
        // with the length it stored.
        DWORD nameSize = sizeof name, type = 0;
        std::string data(65536, '\0');
        DWORD dataSize = static_cast<DWORD>(data.size());
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &dataSize) !=
            ERROR_SUCCESS)
            break;
        data.resize(dataSize);
        out.push_back("value " + prefix + "|" + std::string(name, nameSize) + " type " + std::to_string(type) + " " +
                      Hex(data));
    }
    // Names are collected first so that this key is closed before the descent, leaving no chain of
    // open handles.
    std::vector<std::string> children;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameSize = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.emplace_back(name, nameSize);
    }
    RegCloseKey(key);
    for (const std::string& child : children)
        KeyInto(root, subkey + "\\" + child, prefix + "\\" + child, out);
}

}  // namespace

std::vector<std::string> Snapshot(const std::string& folder)
{
    // Without this test a missing folder would look like an empty one.
    if (!IsFolder(folder))
        return {"<missing>"};
    std::vector<std::string> out;
    SnapshotInto(folder, "", out);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> KeySnapshot(HKEY root, const std::string& subkey)
{
    std::vector<std::string> out;
    KeyInto(root, subkey, "", out);
    if (out.empty())
        return {"<missing>"};
    std::sort(out.begin(), out.end());
    return out;
}

void CopyTree(const std::string& from, const std::string& to)
{
    // For a single file, "to" is the full name of the copy, not the folder to put it in. An
    // existing target is overwritten.
    if (!IsFolder(from)) {
        MakeFolders(to.substr(0, to.rfind('\\')));
        CopyFileA(from.c_str(), to.c_str(), FALSE);
        return;
    }
    MakeFolders(to);
    for (const std::string& name : FolderNames(from))
        CopyTree(from + "\\" + name, to + "\\" + name);
}

std::string ReadValue(HKEY root, const std::string& subkey, const char* name)
{
    HKEY key;
    if (RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "<missing>";
    char buf[1024];
    // One byte is held back because a registry string may be stored without its terminator; size
    // is then at most 1023, and buf[size] stays inside the buffer.
    DWORD size = sizeof buf - 1;
    DWORD type = 0;
    LONG e = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    // A value of another type, or one too long for the buffer, also counts as missing.
    if (e != ERROR_SUCCESS || type != REG_SZ)
        return "<missing>";
    buf[size] = 0;
    return buf;
}

std::string SystemText(DWORD code)
{
    char buf[512];
    // Inserts are ignored because no arguments are passed; a marker such as %1 stays in the text
    // as it is.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                             sizeof buf, nullptr);
    std::string text(buf, n < sizeof buf ? n : 0);
    // System messages usually end in a line break, which would get in the way when the text is
    // compared or quoted.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

}  // namespace enginetest
