// The engine benchmark's baseline: the same work as a script's copy or
// delete of a folder, done the plainest way the system offers.
//
//   PlainWork copy <from folder> <to folder>
//   PlainWork delete <folder>
//
// Exit code 0 when every call succeeded.
#include <windows.h>
#include <cstdio>
#include <string>

namespace {

// Copies or deletes a folder tree by plain recursion over a find handle, with one system call for
// each file or folder. The verb and the argument count choose the walk, and its success flag
// becomes the exit code. An entry that fails clears the flag, but the loop goes on to its
// siblings, so a run still does as much of the work as it can.
bool CopyFolder(const std::string& from, const std::string& to)
{
    // A target folder that is already there counts as success, so a copy can go into an existing
    // tree.
    if (!CreateDirectoryA(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((from + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    do {
        if (lstrcmpA(data.cFileName, ".") == 0 || lstrcmpA(data.cFileName, "..") == 0)
            continue;
        std::string source = from + "\\" + data.cFileName;
        std::string target = to + "\\" + data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ok = CopyFolder(source, target) && ok;
        else
            ok = CopyFileExA(source.c_str(), target.c_str(), nullptr, nullptr, nullptr, 0) && ok;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return ok;
}

bool DeleteFolder(const std::string& folder)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    do {
        if (lstrcmpA(data.cFileName, ".") == 0 || lstrcmpA(data.cFileName, "..") == 0)
            continue;
        std::string path = folder + "\\" + data.cFileName;
        // The call stands before && ok so that it runs even after an earlier failure.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ok = DeleteFolder(path) && ok;
        else
            ok = DeleteFileA(path.c_str()) && ok;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // Comes after the loop because RemoveDirectoryA takes only an empty folder.
    return RemoveDirectoryA(folder.c_str()) && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "copy" && argc == 4)
        return CopyFolder(argv[2], argv[3]) ? 0 : 1;
    if (verb == "delete" && argc == 3)
        return DeleteFolder(argv[2]) ? 0 : 1;
    std::printf("usage: PlainWork copy <from> <to> | PlainWork delete <folder>\n");
    return 2;
}
