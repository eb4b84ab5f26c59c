#include "support/AccessRules.h"

#include <aclapi.h>

namespace trust {

namespace {

bool TrustedHolder(Holder holder, bool ownersFromUnix)
{
    switch (holder) {
    case Holder::Administrators:
    case Holder::System:
    case Holder::TrustedInstaller:
        return true;
    case Holder::CurrentUser:
        return ownersFromUnix;
    case Holder::Other:
        break;
    }
    return false;
}

// The module installer's service: S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464.
bool IsTrustedInstaller(PSID sid)
{
    static const DWORD kParts[6] = {80, 956008885u, 3418522649u, 1831038044u, 1853292631u, 2271478464u};
    SID_IDENTIFIER_AUTHORITY* authority = GetSidIdentifierAuthority(sid);
    if (!authority || *GetSidSubAuthorityCount(sid) != 6)
        return false;
    static const BYTE kNt[6] = {0, 0, 0, 0, 0, 5};
    for (int i = 0; i < 6; ++i)
        if (authority->Value[i] != kNt[i] || *GetSidSubAuthority(sid, i) != kParts[i])
            return false;
    return true;
}

class RunningUser {
public:
    RunningUser()
    {
        HANDLE token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return;
        DWORD size = 0;
        if (GetTokenInformation(token, ::TokenUser, m_buffer, sizeof m_buffer, &size))
            m_sid = reinterpret_cast<TOKEN_USER*>(m_buffer)->User.Sid;
        CloseHandle(token);
    }
    PSID Sid() const { return m_sid; }

private:
    alignas(8) BYTE m_buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    PSID m_sid = nullptr;
};

Holder HolderOf(PSID sid, PSID user)
{
    if (!sid || !IsValidSid(sid))
        return Holder::Other;
    if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid))
        return Holder::Administrators;
    if (IsWellKnownSid(sid, WinLocalSystemSid))
        return Holder::System;
    if (IsTrustedInstaller(sid))
        return Holder::TrustedInstaller;
    if (user && EqualSid(sid, user))
        return Holder::CurrentUser;
    return Holder::Other;
}

// Wine keeps no owners or access lists of its own for files: it shows the
// Unix owner as the file's owner and the Unix mode as its access list.
bool OwnersFromUnix()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

constexpr size_t kMostGrants = 64;

}  // namespace

bool OnlyAdministratorsMayChange(const Facts& facts)
{
    if (!facts.hasDacl || !TrustedHolder(facts.owner, facts.ownersFromUnix))
        return false;
    for (size_t i = 0; i < facts.grantCount; ++i) {
        const Grant& g = facts.grants[i];
        if (g.allows && !g.inheritOnly && (g.rights & kChangingRights) && !TrustedHolder(g.holder, facts.ownersFromUnix))
            return false;
    }
    return true;
}

bool HandleOnlyAdministratorsMayChange(HANDLE object)
{
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return false;
    RunningUser user;
    Grant grants[kMostGrants];
    Facts facts;
    facts.owner = HolderOf(owner, user.Sid());
    facts.hasDacl = dacl != nullptr;
    facts.grants = grants;
    facts.ownersFromUnix = OwnersFromUnix();
    bool readable = true;
    // A list longer than the rule's table is not trusted: nothing the setup
    // makes has more than a handful of entries.
    if (dacl && dacl->AceCount > kMostGrants)
        readable = false;
    for (WORD i = 0; readable && dacl && i < dacl->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) {
            readable = false;
            break;
        }
        Grant& g = grants[facts.grantCount++];
        g.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
            g.allows = true;
            g.rights = ace->Mask;
            g.holder = HolderOf(&ace->SidStart, user.Sid());
        } else if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            g.allows = false;
            g.rights = reinterpret_cast<ACCESS_DENIED_ACE*>(header)->Mask;
            g.holder = Holder::Other;
        } else {
            // Object and callback entries are not what the setup writes:
            // counted as a grant to someone else.
            g.allows = true;
            g.rights = kChangingRights;
            g.holder = Holder::Other;
        }
    }
    bool trusted = readable && OnlyAdministratorsMayChange(facts);
    LocalFree(sd);
    return trusted;
}

AdminOnlyRules::AdminOnlyRules() : m_attributes{sizeof m_attributes, nullptr, FALSE}
{
    DWORD adminSize = sizeof m_admins, systemSize = sizeof m_system;
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, m_admins, &adminSize) ||
        !CreateWellKnownSid(WinLocalSystemSid, nullptr, m_system, &systemSize) ||
        !InitializeAcl(reinterpret_cast<PACL>(m_acl), sizeof m_acl, ACL_REVISION))
        return;
    const DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    PACL acl = reinterpret_cast<PACL>(m_acl);
    if (!AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, m_admins) ||
        !AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, m_system) ||
        !InitializeSecurityDescriptor(&m_sd, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&m_sd, m_admins, FALSE) || !SetSecurityDescriptorDacl(&m_sd, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&m_sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return;
    m_attributes.lpSecurityDescriptor = &m_sd;
    m_ready = true;
}

}  // namespace trust
