#include "engine/RunLog.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>

namespace worklane {

namespace {

constexpr char kPrefix[] = "worklane-";
constexpr char kSuffix[] = ".log";

std::atomic<RunLog*> g_active{nullptr};

std::string Lower(std::string s)
{
    for (char& c : s)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
}

bool AllDigits(const std::string& s, size_t from, size_t count)
{
    if (from + count > s.size())
        return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// 1234567 as "1,234,567".
std::string Grouped(ULONGLONG n)
{
    std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

namespace runlog {

std::string FileName(const SYSTEMTIME& start, unsigned n)
{
    char name[64];
    wsprintfA(name, "Worklane-%04u%02u%02u-%02u%02u%02u-%03u", start.wYear, start.wMonth, start.wDay, start.wHour,
              start.wMinute, start.wSecond, start.wMilliseconds);
    std::string s = name;
    if (n > 0)
        s += "-" + std::to_string(n + 1);
    return s + ".log";
}

// worklane-YYYYMMDD-HHMMSS-mmm[-n].log
bool IsRunLogName(const std::string& name)
{
    std::string s = Lower(name);
    const size_t p = sizeof kPrefix - 1, x = sizeof kSuffix - 1;
    if (s.compare(0, p, kPrefix) != 0 || s.size() < p + 19 + x || s.compare(s.size() - x, x, kSuffix) != 0)
        return false;
    if (!AllDigits(s, p, 8) || s[p + 8] != '-' || !AllDigits(s, p + 9, 6) || s[p + 15] != '-' ||
        !AllDigits(s, p + 16, 3))
        return false;
    size_t rest = p + 19, end = s.size() - x;
    if (rest == end)
        return true;
    return s[rest] == '-' && end > rest + 1 && AllDigits(s, rest + 1, end - rest - 1);
}

std::vector<std::string> ToRemove(std::vector<std::string> names, size_t keep)
{
    names.erase(std::remove_if(names.begin(), names.end(), [](const std::string& n) { return !IsRunLogName(n); }),
                names.end());
    // By the start, then the number of a later run of the same
    // millisecond (none counting as the first), whatever the letter case.
    auto key = [](const std::string& n) {
        const size_t p = sizeof kPrefix - 1;
        std::string stamp = Lower(n.substr(p, 19));
        size_t rest = p + 19;
        int number = n[rest] == '-' ? std::atoi(n.c_str() + rest + 1) : 1;
        return std::make_pair(stamp, number);
    };
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    if (names.size() <= keep)
        return {};
    names.resize(names.size() - keep);
    return names;
}

std::string Line(const SYSTEMTIME& at, const std::string& text)
{
    char stamp[32];
    wsprintfA(stamp, "%02u:%02u:%02u.%03u  ", at.wHour, at.wMinute, at.wSecond, at.wMilliseconds);
    return stamp + text + "\r\n";
}

std::string StepText(const Step& step, StepResult result, const Failure& failure, DWORD ms)
{
    std::string s = StepName(step.element, step.line) + ", " + DescribeStep(step) + ": ";
    switch (result) {
    case StepResult::Done:
        s += "done";
        break;
    case StepResult::Failed:
        s += "failed";
        break;
    case StepResult::Cancelled:
        s += "stopped by the user";
        break;
    }
    s += " in " + std::to_string(ms) + " ms";
    if (result == StepResult::Failed && !failure.reason.empty())
        s += ": " + failure.reason;
    else if (result == StepResult::Cancelled && !failure.reason.empty())
        s += " (" + failure.reason + ")";
    return s;
}

std::string RoomText(const VolumeRoom& volume)
{
    std::string s = "room on " + volume.volume + ": needs " + Grouped(volume.needed) + " bytes, ";
    if (volume.free == ~0ULL)
        return s + "free room not known";
    return s + Grouped(volume.free) + " free" + (volume.needed > volume.free ? ": too little" : "");
}

std::string CopyPathOf(const char* args)
{
    const char* p = args ? args : "";
    for (;;) {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            return std::string();
        std::string arg;
        bool quoted = false;
        for (; *p && (quoted || !IsBlank(*p)); ++p) {
            if (*p == '"')
                quoted = !quoted;
            else
                arg += *p;
        }
        if (arg.size() > 5 && (arg[0] == '/' || arg[0] == '-') && Lower(arg.substr(1, 4)) == "log:")
            return arg.substr(5);
    }
}

}  // namespace runlog

RunLog::RunLog(const std::string& folder, const std::string& copyPath)
{
    std::string base = folder;
    if (!base.empty() && base.back() != '\\')
        base += '\\';
    SYSTEMTIME now;
    GetLocalTime(&now);
    for (unsigned n = 0; n < 100 && m_file == INVALID_HANDLE_VALUE; ++n) {
        std::string path = base + runlog::FileName(now, n);
        if (path.size() >= MAX_PATH)
            break;
        m_file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_file != INVALID_HANDLE_VALUE)
            m_path = path;
        else if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    if (!copyPath.empty())
        m_copy = CreateFileA(copyPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((base + "Worklane-*.log").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(data.cFileName);
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    for (const std::string& name : runlog::ToRemove(names, runlog::kKeptRuns))
        DeleteFileA((base + name).c_str());
}

RunLog::~RunLog()
{
    if (g_active.load() == this)
        g_active.store(nullptr);
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    if (m_copy != INVALID_HANDLE_VALUE)
        CloseHandle(m_copy);
}

void RunLog::Put(HANDLE file, const std::string& line, bool toEnd)
{
    if (file == INVALID_HANDLE_VALUE)
        return;
    // The copy is shared with the front end's own lines: each line goes
    // to the end as it is then, in one write.
    if (toEnd)
        SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void RunLog::Write(const std::string& text)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    size_t from = 0;
    do {
        size_t end = text.find_first_of("\r\n", from);
        std::string piece = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (!piece.empty() || from == 0) {
            std::string line = runlog::Line(now, piece);
            Put(m_file, line, false);
            Put(m_copy, line, true);
        }
        from = end == std::string::npos ? end : end + 1;
    } while (from != std::string::npos && from < text.size());
}

RunLog* RunLog::Active()
{
    return g_active.load();
}

void RunLog::SetActive(RunLog* log)
{
    g_active.store(log);
}

void NoteRun(const std::string& text)
{
    if (RunLog* log = RunLog::Active())
        log->Write(text);
}

void NoteRoom(const std::vector<VolumeRoom>& volumes)
{
    RunLog* log = RunLog::Active();
    if (!log)
        return;
    if (volumes.empty())
        log->Write("room check: the script copies nothing");
    for (const VolumeRoom& v : volumes)
        log->Write(runlog::RoomText(v));
}

void NoteStep(const Step& step, StepResult result, const Failure& failure, DWORD ms)
{
    if (RunLog* log = RunLog::Active())
        log->Write(runlog::StepText(step, result, failure, ms));
}

void LoggingObserver::Phase(const std::string& text, ULONGLONG totalUnits, bool cancellable)
{
    m_undoing = !cancellable;
    NoteRun(cancellable ? "the steps of " + text + ":" : text);
    m_inner.Phase(text, totalUnits, cancellable);
}

// The work's items are one a file and stay out; what undo puts back is
// written one line each.
void LoggingObserver::Item(const std::string& text)
{
    if (m_undoing)
        NoteRun("  " + text);
    m_inner.Item(text);
}

StepObserver::Answer LoggingObserver::FileInUse(const std::string& path)
{
    Answer answer = m_inner.FileInUse(path);
    NoteRun("a file in use, " + path + ": answered " + (answer == Answer::Retry ? "Retry" : "Cancel"));
    return answer;
}

}  // namespace worklane
