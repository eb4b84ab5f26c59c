#include "engine/Journal.h"

#include "engine/ScriptRules.h"

#include <aclapi.h>
#include <shlobj.h>

namespace worklane {

namespace {

// The user this process runs as, or null.
PSID CurrentUser(std::vector<BYTE>& buffer)
{
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return nullptr;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    buffer.resize(size ? size : 1);
    bool ok = GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != FALSE;
    CloseHandle(token);
    return ok ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid : nullptr;
}

// A journal tells the engine what to delete, rename and write, so one is
// followed only when it belongs to this user, the administrators or the
// system: the common application data folder lets every user create files.
bool TrustedOwner(const std::string& path)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &sd) != ERROR_SUCCESS)
        return false;
    std::vector<BYTE> buffer;
    PSID me = CurrentUser(buffer);
    bool trusted = owner && ((me && EqualSid(owner, me)) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                             IsWellKnownSid(owner, WinLocalSystemSid));
    LocalFree(sd);
    return trusted;
}

// Only this user, the administrators and the system may touch the journal;
// the folder's inherited rules do not apply to it.
class PrivateFileRules {
public:
    PrivateFileRules()
    {
        PSID me = CurrentUser(m_user);
        DWORD adminSize = sizeof m_admins, systemSize = sizeof m_system;
        if (!me || !CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, m_admins, &adminSize) ||
            !CreateWellKnownSid(WinLocalSystemSid, nullptr, m_system, &systemSize))
            return;
        EXPLICIT_ACCESSA access[3] = {};
        PSID sids[3] = {me, m_admins, m_system};
        for (int i = 0; i < 3; ++i) {
            access[i].grfAccessPermissions = GENERIC_ALL;
            access[i].grfAccessMode = SET_ACCESS;
            access[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
            access[i].Trustee.ptstrName = static_cast<char*>(sids[i]);
        }
        if (SetEntriesInAclA(3, access, nullptr, &m_acl) != ERROR_SUCCESS)
            return;
        InitializeSecurityDescriptor(&m_sd, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&m_sd, TRUE, m_acl, FALSE);
        SetSecurityDescriptorControl(&m_sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        m_attributes.lpSecurityDescriptor = &m_sd;
    }
    ~PrivateFileRules()
    {
        if (m_acl)
            LocalFree(m_acl);
    }
    PrivateFileRules(const PrivateFileRules&) = delete;
    PrivateFileRules& operator=(const PrivateFileRules&) = delete;
    SECURITY_ATTRIBUTES* Attributes() { return m_attributes.lpSecurityDescriptor ? &m_attributes : nullptr; }

private:
    std::vector<BYTE> m_user;
    BYTE m_admins[SECURITY_MAX_SID_SIZE];
    BYTE m_system[SECURITY_MAX_SID_SIZE];
    PACL m_acl = nullptr;
    SECURITY_DESCRIPTOR m_sd;
    SECURITY_ATTRIBUTES m_attributes = {sizeof m_attributes, nullptr, FALSE};
};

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
    if (!TrustedOwner(m_path))
        return false;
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
    // A file left there is removed rather than reused: its own access
    // rules would stay with it.
    CreateDirectoryA(FolderOf(m_path).c_str(), nullptr);
    DeleteFileA(m_path.c_str());
    PrivateFileRules rules;
    m_file = CreateFileA(m_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, rules.Attributes(), CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        problem = "the record of the run's changes (" + m_path + ") could not be written: " +
                  SystemReason(GetLastError());
        return false;
    }
    m_records.clear();
    // Not flushed by itself: the first record that must reach the disk
    // takes this one with it, and until then the journal holds nothing
    // whose loss could cost the user data.
    return Add({Change::Start, {kJournalLayout}}, false, problem);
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
