#include "app/ExitRules.h"
#include "sweepkit/Sweepkit.h"

#include <cstring>

CString FontsFolderOf(const CString& systemDir)
{
    CString s = systemDir;
    // The first cut only takes off the trailing backslash, so systemDir must end in one:
    // C:\WINDOWS\system32 without it would give C:\fonts.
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

// Text joined piece by piece into a caller's buffer, never past its cap
// bytes; once a piece does not fit, the buffer is left empty and stays so.
class Line {
public:
    Line(char* buf, size_t cap) : m_buf(buf), m_cap(cap), m_fits(cap > 0)
    {
        if (m_fits)
            m_buf[0] = '\0';
    }

    Line& operator<<(const char* piece)
    {
        const size_t n = strlen(piece);
        // The strict comparison keeps a byte for the zero: with cap 10 and 4 bytes held, 5 more
        // fit but 6 do not.
        if (m_fits && n < m_cap - m_len) {
            memcpy(m_buf + m_len, piece, n + 1);
            m_len += n;
        } else if (m_fits) {
            m_buf[0] = '\0';
            m_fits = false;
        }
        return *this;
    }

    bool Fits() const { return m_fits; }

private:
    char* m_buf;
    size_t m_cap;
    size_t m_len = 0;
    bool m_fits;
};

}  // namespace

bool BuildRemovalCommand(char* buf, size_t cap, const char* runner, RemoverForm form,
                         const char* moduleDir, const char* programPath)
{
    Line line(buf, cap);
    switch (form) {
    case RemoverForm::CurrentDir:
        line << runner << " " << kSweepkitLibrary << "," << kSweepkitEntry << " ";
        break;
    case RemoverForm::ModuleDir:
        line << runner << " \"" << moduleDir << kSweepkitLibrary << "\"," << kSweepkitEntry << " ";
        break;
    case RemoverForm::None:
        return false;
    }
    line << programPath;
    return line.Fits();
}

bool BuildRunnerPath(char* buf, size_t cap, const char* folder)
{
    Line line(buf, cap);
    line << folder << "\\rundll32.exe";
    return line.Fits();
}

RemovalPlan PlanRemoval(const RemovalFacts& facts)
{
    RemovalPlan plan;
    plan.removeEngine = facts.scriptPathLength < MAX_PATH && !facts.scriptFound;
    // With MAX_PATH at 260, an answer of 259 is whole and 260 is cut.
    plan.programPathWhole = facts.programPathAnswer > 0 && facts.programPathAnswer < kProgramPathBuffer;
    return plan;
}

UninstallerVerdict JudgeUninstallerCopy(const UninstallerFacts& facts)
{
    if (!facts.found)
        return {false, nullptr};
    if (facts.folder)
        return {false, "a folder, not a program"};
    if (!facts.opened)
        return {false, "it cannot be opened and held"};
    if (facts.attributes & FILE_ATTRIBUTE_DIRECTORY)
        return {false, "a folder, not a program"};
    if (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return {false, "a link to somewhere else, not a file"};
    if (facts.links != 1)
        return {false, "the file has other names as well"};
    if (!facts.adminsOnly)
        return {false, "others than the administrators may change it"};
    return {true, nullptr};
}
