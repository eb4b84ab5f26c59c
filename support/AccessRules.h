// Whether a file or folder could have been changed by anyone but the
// machine's administrators. What an elevated setup obeys or starts (the
// record of an interrupted run, an uninstaller copy in a temporary folder)
// is trusted only when nobody else could have written it.
#pragma once
#include <windows.h>

namespace trust {

// Who an owner or an access entry names, as far as the rule cares.
enum class Holder : unsigned char {
    Administrators,    // the built-in Administrators group
    System,            // the local system account
    TrustedInstaller,  // the Windows module installer's service
    CurrentUser,       // the user this process runs as, elevated or not
    Other,             // anyone else, Everyone and the creator-owner placeholder included
};

struct Grant {
    Holder holder;
    DWORD rights;      // the entry's access mask
    bool allows;       // an allow entry (deny entries only ever take rights away)
    bool inheritOnly;  // applies to objects created inside, not to this one
};

// The rights that let their holder change what a file holds, replace it,
// remove it, or give itself any of those: everything but reading, running
// and the plain attributes.
constexpr DWORD kChangingRights = GENERIC_ALL | GENERIC_WRITE | WRITE_DAC | WRITE_OWNER | DELETE | FILE_WRITE_DATA |
                                  FILE_APPEND_DATA | FILE_DELETE_CHILD | MAXIMUM_ALLOWED;

struct Facts {
    Holder owner = Holder::Other;
    bool hasDacl = false;  // no access list at all lets everyone do everything
    const Grant* grants = nullptr;
    size_t grantCount = 0;
    // Where the system keeps no owners of its own for files (Wine maps the
    // Unix owner and mode onto them), the running user stands for the
    // administrators: every process there is the same elevated user.
    bool ownersFromUnix = false;
};

// True when only the administrators, the system (and the module
// installer) own the object and may change it.
bool OnlyAdministratorsMayChange(const Facts& facts);

// The same, read from an open handle (opened with READ_CONTROL), so that
// what is checked is what is then read or started, not whatever holds the
// name a moment later. False when the handle's security cannot be read.
bool HandleOnlyAdministratorsMayChange(HANDLE object);

// A security descriptor that gives full access to the administrators and
// the system alone, owned by the administrators, inheriting nothing; for
// CreateFileA and CreateDirectoryA. Attributes() is null when it could not
// be built.
class AdminOnlyRules {
public:
    AdminOnlyRules();
    AdminOnlyRules(const AdminOnlyRules&) = delete;
    AdminOnlyRules& operator=(const AdminOnlyRules&) = delete;
    SECURITY_ATTRIBUTES* Attributes() { return m_ready ? &m_attributes : nullptr; }

private:
    BYTE m_admins[SECURITY_MAX_SID_SIZE];
    BYTE m_system[SECURITY_MAX_SID_SIZE];
    BYTE m_acl[256];
    SECURITY_DESCRIPTOR m_sd;
    SECURITY_ATTRIBUTES m_attributes;
    bool m_ready = false;
};

}  // namespace trust
