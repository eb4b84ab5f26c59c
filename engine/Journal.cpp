#include "engine/Journal.h"

#include "engine/ScriptRules.h"

#include <shlobj.h>

namespace worklane {

std::string Journal::DefaultPath()
{
    char folder[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)) || !folder[0])
        lstrcpynA(folder, "C:\\ProgramData", MAX_PATH);
    std::string path(folder);
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path + "\\Worklane\\run.journal";
}

Journal::Journal(const std::string& path)
    : m_path(path), m_runId(GetTickCount() ^ (GetCurrentProcessId() << 16))
{
}

Journal::~Journal()
{
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
}

bool Journal::ReadLeftOver(std::vector<Record>& records) const
{
    HANDLE file = CreateFileA(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::string bytes;
    char buf[65536];
    DWORD n = 0;
    while (ReadFile(file, buf, sizeof buf, &n, nullptr) && n > 0)
        bytes.append(buf, n);
    CloseHandle(file);
    records = DecodeRecords(bytes);
    return true;
}

bool Journal::Begin(std::string& problem)
{
    CreateDirectoryA(FolderOf(m_path).c_str(), nullptr);
    m_file = CreateFileA(m_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        problem = "the record of the run's changes (" + m_path + ") could not be written: " +
                  SystemReason(GetLastError());
        return false;
    }
    m_records.clear();
    return Add({Change::Start, {kJournalLayout}}, true, problem);
}

bool Journal::Add(const Record& record, bool flush, std::string& problem)
{
    std::string bytes = EncodeRecord(record);
    DWORD written = 0;
    if (!WriteFile(m_file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || (flush && !FlushFileBuffers(m_file))) {
        problem = "the record of the run's changes (" + m_path + ") could not be written: " +
                  SystemReason(GetLastError());
        return false;
    }
    m_records.push_back(record);
    return true;
}

void Journal::Remove()
{
    if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    DeleteFileA(m_path.c_str());
}

}  // namespace worklane
