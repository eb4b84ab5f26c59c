// Files, folders and registry keys for the engine's tests: scratch folders
// that clean up after themselves and short readers and writers. Removing
// trees and keys and testing for them are the harness's (tests/harness).
#pragma once
#include <windows.h>
#include "tests/harness/Harness.h"
#include <string>
#include <vector>

namespace enginetest {

// A folder of its own under the temporary folder, removed with all it
// holds when the object goes. name may hold spaces.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name = "ky-engine");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "\\" + relative; }

private:
    std::string m_path;
};

// Where the build gathers the freshly built libraries and the stand-in
// program for these tests.
std::string TestBinFolder();

std::string TempFolder();  // without its trailing backslash
std::string ProgramFilesFolder();
// A folder the shell knows by its CSIDL, without a trailing backslash.
std::string ShellFolder(int csidl);

void WriteText(const std::string& path, const std::string& text);  // creates missing folders
std::string ReadText(const std::string& path);                     // "<missing>" when it cannot
bool IsFolder(const std::string& path);
void MakeFolders(const std::string& path);
void CopyTree(const std::string& from, const std::string& to);
std::vector<std::string> FolderNames(const std::string& folder);  // names in it, sorted, no dots
// Every file and folder below folder, as "relative\path size" lines.
std::vector<std::string> Listing(const std::string& folder);

// Every file and folder below folder with its attributes, and for files
// the size and a digest of the content, one line each, sorted;
// {"<missing>"} when there is no such folder.
std::vector<std::string> Snapshot(const std::string& folder);
// The key, every key below it and every value with its type and data in
// hex, one line each; {"<missing>"} when the key is not there.
std::vector<std::string> KeySnapshot(HKEY root, const std::string& subkey);

std::string ReadValue(HKEY root, const std::string& subkey, const char* name);  // "<missing>" when absent

// The system's words for an error, as the engine quotes them.
std::string SystemText(DWORD code);

}  // namespace enginetest
