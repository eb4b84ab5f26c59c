#include "support/AccessRules.h"

#include <aclapi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using trust::Facts;
using trust::Grant;
using trust::Holder;

constexpr DWORD kRead = 0x1200a9;     // read, run, read attributes
constexpr DWORD kModify = 0x1301ff;   // Wine's mapping of a world-writable mode
constexpr DWORD kFull = FILE_ALL_ACCESS;

Grant Allow(Holder h, DWORD rights, bool inheritOnly = false)
{
    return {h, rights, true, inheritOnly};
}

TEST(AccessRules, OnlyAdministratorsMayChange)
{
    struct Case {
        const char* what;
        Holder owner;
        bool hasDacl;
        std::vector<Grant> grants;
        bool fromUnix;
        bool trusted;
    } cases[] = {
        {"the setup's own rules", Holder::Administrators, true,
         {Allow(Holder::Administrators, kFull), Allow(Holder::System, kFull)}, false, true},
        {"owned by the system, others may read", Holder::System, true,
         {Allow(Holder::System, kFull), Allow(Holder::Other, kRead)}, false, true},
        {"owned by the module installer", Holder::TrustedInstaller, true, {Allow(Holder::TrustedInstaller, kFull)},
         false, true},
        {"no access list: everyone may do everything", Holder::Administrators, false, {}, false, false},
        {"owned by the running user on Windows (a non-elevated process of the same user)", Holder::CurrentUser,
         true, {Allow(Holder::Administrators, kFull)}, false, false},
        {"the running user may write it on Windows", Holder::Administrators, true,
         {Allow(Holder::Administrators, kFull), Allow(Holder::CurrentUser, kFull)}, false, false},
        {"another user may append", Holder::Administrators, true,
         {Allow(Holder::Administrators, kFull), Allow(Holder::Other, FILE_APPEND_DATA)}, false, false},
        {"another user may change its rules", Holder::Administrators, true,
         {Allow(Holder::Administrators, kFull), Allow(Holder::Other, WRITE_DAC)}, false, false},
        {"another user may delete it", Holder::Administrators, true,
         {Allow(Holder::Administrators, kFull), Allow(Holder::Other, DELETE)}, false, false},
        {"another user may add files to the folder", Holder::Administrators, true,
         {Allow(Holder::Administrators, kFull), Allow(Holder::Other, FILE_ADD_FILE)}, false, false},
        {"generic write for another user", Holder::Administrators, true,
         {Allow(Holder::Administrators, kFull), Allow(Holder::Other, GENERIC_WRITE)}, false, false},
        {"a grant only for what is created inside", Holder::Administrators, true,
         {Allow(Holder::Administrators, kFull), Allow(Holder::Other, kFull, true)}, false, true},
        {"a deny entry takes nothing more away", Holder::Administrators, true,
         {Grant{Holder::Other, kFull, false, false}, Allow(Holder::Administrators, kFull)}, false, true},
        {"Wine: the user's own file, readable by all", Holder::CurrentUser, true,
         {Allow(Holder::System, kFull), Allow(Holder::CurrentUser, kFull), Allow(Holder::Other, kRead)}, true, true},
        {"Wine: a world-writable file", Holder::CurrentUser, true,
         {Allow(Holder::System, kFull), Allow(Holder::CurrentUser, kFull), Allow(Holder::Other, kModify)}, true,
         false},
        {"Wine: another Unix user's file", Holder::Other, true,
         {Allow(Holder::System, kFull), Allow(Holder::Other, kFull)}, true, false},
    };
    for (const Case& c : cases) {
        Facts f;
        f.owner = c.owner;
        f.hasDacl = c.hasDacl;
        f.grants = c.grants.data();
        f.grantCount = c.grants.size();
        f.ownersFromUnix = c.fromUnix;
        EXPECT_EQ(trust::OnlyAdministratorsMayChange(f), c.trusted) << c.what;
    }
}

// Under Wine, what the setup creates with its own rules is trusted, and a
// file any user may write is not.
TEST(AccessRules, ReadFromHandles)
{
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    std::string own = std::string(temp) + "access-own.tmp";
    DeleteFileA(own.c_str());
    trust::AdminOnlyRules rules;
    ASSERT_NE(rules.Attributes(), nullptr);
    HANDLE file = CreateFileA(own.c_str(), GENERIC_WRITE | READ_CONTROL, 0, rules.Attributes(), CREATE_NEW, 0,
                              nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(trust::HandleOnlyAdministratorsMayChange(file));
    CloseHandle(file);

    // Everyone may write: an explicit grant of write to the world.
    std::string open = std::string(temp) + "access-open.tmp";
    DeleteFileA(open.c_str());
    file = CreateFileA(open.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    BYTE world[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof world;
    ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, world, &size));
    BYTE aclBytes[128];
    PACL acl = reinterpret_cast<PACL>(aclBytes);
    ASSERT_TRUE(InitializeAcl(acl, sizeof aclBytes, ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, world));
    ASSERT_EQ(SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_FALSE(trust::HandleOnlyAdministratorsMayChange(file));
    CloseHandle(file);
    DeleteFileA(own.c_str());
    DeleteFileA(open.c_str());
}

}  // namespace
