#include "engine/Journal.h"

#include "engine/RunRules.h"
#include "engine/ScriptRules.h"
#include "support/AccessRules.h"

#include <shlobj.h>
#include <string.h>

namespace worklane {

namespace {

constexpr char kKeyName[] = "journal.key";

// The system's random numbers (RtlGenRandom), for the key and run ids.
bool Random(void* out, ULONG size)
{
    using Gen = BOOLEAN(WINAPI*)(PVOID, ULONG);
    HMODULE advapi = GetModuleHandleA("advapi32.dll");
    if (!advapi)
        advapi = LoadLibraryA("advapi32.dll");
    auto gen = advapi ? reinterpret_cast<Gen>(reinterpret_cast<void*>(GetProcAddress(advapi, "SystemFunction036")))
                      : nullptr;
    return gen && gen(out, size);
}

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// An ordinary file or folder (no link or junction to somewhere else), as
// the handle shows it.
bool PlainObject(HANDLE handle, bool folder)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

HANDLE OpenFolder(const std::string& folder)
{
    return CreateFileA(folder.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// A name beside path that is not taken: path + ".refused-<time>[-n]".
std::string FreeNameBeside(const std::string& path, const char* what)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[48];
    wsprintfA(stamp, ".%s-%04u%02u%02u-%02u%02u%02u", what, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    std::string name = path + stamp;
    for (int n = 2; GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES && n < 1000; ++n)
        name = path + stamp + "-" + std::to_string(n);
    return name;
}

// Renames the open file to target through its own handle, which holds it
// against everyone else's writes and deletes meanwhile. The system takes
// the new name as a path of its own namespace ("\\??\\C:\\...").
bool RenameOpenFile(HANDLE file, const std::string& target)
{
    WCHAR wide[MAX_PATH + 4];
    int n = MultiByteToWideChar(CP_ACP, 0, ("\\??\\" + target).c_str(), -1, wide, MAX_PATH + 4);
    if (n <= 1)
        return false;
    std::vector<BYTE> buffer(sizeof(FILE_RENAME_INFO) + n * sizeof(WCHAR));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>((n - 1) * sizeof(WCHAR));
    memcpy(info->FileName, wide, n * sizeof(WCHAR));
    return SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != FALSE;
}

}  // namespace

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

Journal::Journal(const std::string& path) : m_path(path), m_folder(FolderOf(path)) {}

Journal::~Journal()
{
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    if (m_home != INVALID_HANDLE_VALUE)
        CloseHandle(m_home);
}

// The folder is trusted only as a plain folder that only the
// administrators and the system may change, checked through a handle that
// is then held, without delete sharing, so that nobody can swap it for
// another while the run works. Anything else at its name (a folder of
// other rules, a link, a file) is moved aside for support and a fresh
// folder is made with the administrators' rules.
bool Journal::OpenHome(std::string& problem)
{
    if (m_home != INVALID_HANDLE_VALUE)
        return true;
    if (GetFileAttributesA(m_folder.c_str()) != INVALID_FILE_ATTRIBUTES) {
        m_home = OpenFolder(m_folder);
        if (m_home != INVALID_HANDLE_VALUE && PlainObject(m_home, true) &&
            trust::HandleOnlyAdministratorsMayChange(m_home))
            return OpenKey(problem);
        if (m_home != INVALID_HANDLE_VALUE)
            CloseHandle(m_home);
        m_home = INVALID_HANDLE_VALUE;
        std::string moved = FreeNameBeside(m_folder, "refused");
        if (!MoveFileA(m_folder.c_str(), moved.c_str())) {
            problem = Quoted(m_folder) + " could be changed by others than the administrators, and it could not be "
                      "moved aside: " + SystemReason(GetLastError());
            return false;
        }
        m_notice = Quoted(m_folder) + " could be changed by others than the administrators, so nothing in it was "
                   "obeyed. It is kept as " + Quoted(moved) + ", and a new one was made.";
        m_homeMovedTo = moved;
    }
    trust::AdminOnlyRules rules;
    if (!CreateDirectoryA(m_folder.c_str(), rules.Attributes()) && GetLastError() != ERROR_ALREADY_EXISTS) {
        problem = Quoted(m_folder) + " could not be made: " + SystemReason(GetLastError());
        return false;
    }
    m_home = OpenFolder(m_folder);
    if (m_home == INVALID_HANDLE_VALUE || !PlainObject(m_home, true) ||
        !trust::HandleOnlyAdministratorsMayChange(m_home)) {
        problem = Quoted(m_folder) + " could not be made so that only the administrators may change it";
        return false;
    }
    return OpenKey(problem);
}

// The key is made once per machine, from the system's random numbers, in
// a file only the administrators and the system may read or change. A key
// file that others could have read or written is moved aside and a new
// key made: every journal sealed with the old one is then refused.
bool Journal::OpenKey(std::string& problem)
{
    const std::string path = m_folder + "\\" + kKeyName;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD got = 0;
        LARGE_INTEGER size = {};
        bool good = PlainObject(file, false) && trust::HandleOnlyAdministratorsMayChange(file) &&
                    GetFileSizeEx(file, &size) && size.QuadPart == kJournalKeySize &&
                    ReadFile(file, m_key.bytes, kJournalKeySize, &got, nullptr) && got == kJournalKeySize;
        if (good) {
            CloseHandle(file);
            return true;
        }
        std::string moved = KeptName("key");
        bool kept = RenameOpenFile(file, moved);
        CloseHandle(file);
        if (!kept && !MoveFileA(path.c_str(), moved.c_str())) {
            problem = Quoted(path) + " is not a key only the administrators hold, and it could not be moved aside: " +
                      SystemReason(GetLastError());
            return false;
        }
        m_notice = Quoted(path) + " was not a key only the administrators hold, so no record sealed with it was "
                   "obeyed. It is kept as " + Quoted(moved) + ", and a new key was made.";
    } else if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::string moved = KeptName("key");
        if (!MoveFileA(path.c_str(), moved.c_str())) {
            problem = Quoted(path) + " could not be read or moved aside: " + SystemReason(GetLastError());
            return false;
        }
        m_notice = Quoted(path) + " was not a key file, so it was moved aside as " + Quoted(moved) + ".";
    }
    trust::AdminOnlyRules rules;
    file = CreateFileA(path.c_str(), GENERIC_WRITE | READ_CONTROL, 0, rules.Attributes(), CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        problem = "the journal's key " + Quoted(path) + " could not be made: " + SystemReason(GetLastError());
        return false;
    }
    DWORD put = 0;
    bool made = trust::HandleOnlyAdministratorsMayChange(file) && Random(m_key.bytes, kJournalKeySize) &&
                WriteFile(file, m_key.bytes, kJournalKeySize, &put, nullptr) && put == kJournalKeySize &&
                FlushFileBuffers(file);
    CloseHandle(file);
    if (!made) {
        DeleteFileA(path.c_str());
        problem = "the journal's key " + Quoted(path) + " could not be made so that only the administrators hold it";
        return false;
    }
    return true;
}

std::string Journal::KeptName(const char* what) const
{
    return FreeNameBeside(m_path, what);
}

Journal::LeftOver Journal::OpenLeftOver()
{
    LeftOver left;
    if (GetFileAttributesA(m_path.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetFileAttributesA(m_folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        return left;
    std::string problem;
    if (!OpenHome(problem)) {
        left.found = Found::Refused;
        left.why = problem;
        return left;
    }
    if (!m_homeMovedTo.empty()) {
        // The journal, if there was one, went with its folder.
        std::string inside = m_homeMovedTo + "\\" + m_path.substr(m_folder.size() + 1);
        if (GetFileAttributesA(inside.c_str()) == INVALID_FILE_ATTRIBUTES)
            return left;
        left.found = Found::Refused;
        left.why = m_notice;
        left.keptAs = inside;
        m_notice.clear();
        return left;
    }
    DWORD attributes = GetFileAttributesA(m_path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return left;
    left.found = Found::Refused;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        left.why = "a folder stands where the record of a run goes, " + Quoted(m_path);
        left.keptAs = KeepAside();
        return left;
    }
    m_file = CreateFileA(m_path.c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL | DELETE, FILE_SHARE_READ,
                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        left.why = "the record of an earlier run, " + Quoted(m_path) + ", could not be opened: " +
                   SystemReason(GetLastError());
        left.keptAs = KeepAside();
        return left;
    }
    LARGE_INTEGER size = {};
    if (!PlainObject(m_file, false) || !trust::HandleOnlyAdministratorsMayChange(m_file)) {
        left.why = "the record of an earlier run, " + Quoted(m_path) +
                   ", could have been written by others than the administrators";
    } else if (!GetFileSizeEx(m_file, &size) || static_cast<ULONGLONG>(size.QuadPart) > kMostJournalBytes) {
        left.why = "the record of an earlier run, " + Quoted(m_path) + ", is larger than any run writes";
    }
    if (!left.why.empty()) {
        left.keptAs = KeepAside();
        return left;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (!bytes.empty() && (!ReadFile(m_file, &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                           got != bytes.size())) {
        left.why = "the record of an earlier run, " + Quoted(m_path) + ", could not be read: " +
                   SystemReason(GetLastError());
        left.keptAs = KeepAside();
        return left;
    }
    DecodedJournal journal = DecodeJournal(m_key, bytes);
    if (journal.read == JournalRead::NotAuthentic) {
        left.why = "the record of an earlier run, " + Quoted(m_path) +
                   ", does not carry this computer's seal (it was not written by a setup run here, or by an "
                   "earlier version that did not seal its records)";
        left.keptAs = KeepAside();
        return left;
    }
    for (const Placed& r : journal.records) {
        std::string wrong = ChangeProblem(r.change, journal.run.Short());
        const Undone* undone = std::get_if<Undone>(&r.change);
        if (wrong.empty() && undone && undone->place >= r.place)
            wrong = "a record marks a later one as undone";
        if (!wrong.empty()) {
            left.why = "the record of an earlier run, " + Quoted(m_path) + ", names what no run of this setup "
                       "would change: " + wrong;
            left.keptAs = KeepAside();
            return left;
        }
    }
    // A last record cut short is cut off, so that what is added goes right
    // after the last good one.
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(journal.read == JournalRead::Good ? journal.goodBytes : bytes.size());
    if (!SetFilePointerEx(m_file, end, nullptr, FILE_BEGIN) ||
        (journal.read == JournalRead::Good && !SetEndOfFile(m_file))) {
        left.why = "the record of an earlier run, " + Quoted(m_path) + ", could not be written: " +
                   SystemReason(GetLastError());
        left.keptAs = KeepAside();
        return left;
    }
    left.found = Found::Records;
    left.damaged = journal.read == JournalRead::Damaged;
    m_run = journal.run;
    m_records = std::move(journal.records);
    m_nextPlace = m_records.empty() ? 1 : m_records.back().place + 1;
    return left;
}

bool Journal::Begin(std::string& problem)
{
    if (!OpenHome(problem))
        return false;
    // Whatever holds the journal's name now (left by a run this one could
    // not recover, or a folder) is kept, not reused: it is not this run's.
    if (GetFileAttributesA(m_path.c_str()) != INVALID_FILE_ATTRIBUTES && KeepAside().empty()) {
        problem = "the record of the run's changes (" + m_path + ") could not be started: something is in its "
                  "place and could not be moved aside";
        return false;
    }
    if (!Random(m_run.bytes, kRunIdSize)) {
        problem = "the record of the run's changes (" + m_path + ") could not be started: the system gave no "
                  "random numbers";
        return false;
    }
    trust::AdminOnlyRules rules;
    m_file = CreateFileA(m_path.c_str(), GENERIC_WRITE | READ_CONTROL | DELETE, FILE_SHARE_READ, rules.Attributes(),
                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        problem = "the record of the run's changes (" + m_path + ") could not be written: " +
                  SystemReason(GetLastError());
        return false;
    }
    if (!trust::HandleOnlyAdministratorsMayChange(m_file)) {
        problem = "the record of the run's changes (" + m_path + ") could not be made so that only the "
                  "administrators may change it";
        return false;
    }
    m_records.clear();
    m_nextPlace = 1;
    // Not flushed by itself: the first record that must reach the disk
    // takes the header with it, and until then the journal holds nothing
    // whose loss could cost the user data.
    std::string header = EncodeHeader(m_key, m_run);
    DWORD written = 0;
    if (!WriteFile(m_file, header.data(), static_cast<DWORD>(header.size()), &written, nullptr) ||
        written != header.size()) {
        problem = "the record of the run's changes (" + m_path + ") could not be written: " +
                  SystemReason(GetLastError());
        return false;
    }
    return true;
}

bool Journal::Add(const Change& change, bool flush, std::string& problem)
{
    std::string bytes = EncodeRecord(m_key, m_run, m_nextPlace, change);
    DWORD written = 0;
    if (m_file == INVALID_HANDLE_VALUE ||
        !WriteFile(m_file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || (flush && !FlushFileBuffers(m_file))) {
        problem = "the record of the run's changes (" + m_path + ") could not be written: " +
                  SystemReason(GetLastError());
        return false;
    }
    m_records.push_back({m_nextPlace++, change});
    return true;
}

bool Journal::Flush()
{
    return m_file != INVALID_HANDLE_VALUE && FlushFileBuffers(m_file);
}

void Journal::Remove()
{
    if (m_file != INVALID_HANDLE_VALUE) {
        FILE_DISPOSITION_INFO dispose = {TRUE};
        bool gone = SetFileInformationByHandle(m_file, FileDispositionInfo, &dispose, sizeof dispose) != FALSE;
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        if (gone)
            return;
    }
    DeleteFileA(m_path.c_str());
}

std::string Journal::KeepAside()
{
    std::string kept = KeptName("kept");
    bool moved = false;
    if (m_file != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(m_file);
        moved = RenameOpenFile(m_file, kept);
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    if (!moved)
        moved = MoveFileA(m_path.c_str(), kept.c_str()) != FALSE;
    return moved ? kept : std::string();
}

}  // namespace worklane
