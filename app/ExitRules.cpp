#include "app/ExitRules.h"

#include <cstring>
#include <string>

CString FontsFolderOf(const CString& systemDir)
{
    CString s = systemDir;
    int last = s.ReverseFind('\\');
    s = last >= 0 ? s.Left(last) : s;
    last = s.ReverseFind('\\');
    s = last >= 0 ? s.Left(last) : s;
    return s + "\\fonts";
}

CString WithoutTrailingBackslashes(const CString& folder)
{
    CString s = folder;
    s.TrimRight('\\');
    return s;
}

namespace {

bool Fill(char* buf, size_t cap, const std::string& text)
{
    if (cap == 0)
        return false;
    if (text.size() + 1 > cap) {
        buf[0] = '\0';
        return false;
    }
    memcpy(buf, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

bool BuildRemovalCommand(char* buf, size_t cap, const char* runner, RemoverForm form,
                         const char* moduleDir, const char* programPath)
{
    std::string line = runner;
    switch (form) {
    case RemoverForm::CurrentDir:
        line += " sweepkit.dll,_Sweepkit@16 ";
        break;
    case RemoverForm::ModuleDir:
        line += " \"";
        line += moduleDir;
        line += "sweepkit.dll\",_Sweepkit@16 ";
        break;
    case RemoverForm::None:
        if (cap > 0)
            buf[0] = '\0';
        return false;
    }
    line += programPath;
    return Fill(buf, cap, line);
}

bool BuildRunnerPath(char* buf, size_t cap, const char* folder)
{
    return Fill(buf, cap, std::string(folder) + "\\rundll32.exe");
}
