#include "engine/InstallFacts.h"

namespace worklane {

std::string DateStamp(const SYSTEMTIME& day)
{
    char text[16];
    wsprintfA(text, "%04u%02u%02u", day.wYear, day.wMonth, day.wDay);
    return text;
}

DWORD KiBRoundedUp(ULONGLONG bytes)
{
    ULONGLONG kib = bytes / 1024 + (bytes % 1024 ? 1 : 0);
    return kib > 0xFFFFFFFFULL ? 0xFFFFFFFFUL : static_cast<DWORD>(kib);
}

bool IsAsideName(const std::string& name)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (name.size() < 8 || name[0] != '~' || lower(name[1]) != 'w' || lower(name[2]) != 'l')
        return false;
    const char* end = name.c_str() + name.size() - 4;
    return end[0] == '.' && lower(end[1]) == 't' && lower(end[2]) == 'm' && lower(end[3]) == 'p';
}

ULONGLONG InstalledBytes(const std::string& folder)
{
    ULONGLONG total = 0;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        std::string name = data.cFileName;
        if (name == "." || name == ".." || IsAsideName(name))
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            total += InstalledBytes(folder + "\\" + name);
        else
            total += (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return total;
}

}  // namespace worklane
