// The product's whole life in another language, by hand with real clicks:
// German by /lang:de in the tests' Western world, Russian from the user's
// language in a Russian world of its own (code page 1251). Texts are read
// back with the wide functions and compared with the catalogue's, so that
// question marks of a code page that cannot show them are caught.
#include "engine/EngineTexts.h"
#include "support/FrontTexts.h"
#include "tests/app/SetupRun.h"

#include <gtest/gtest.h>
#include <richedit.h>
#include <shlobj.h>

namespace {

using worklane::EngineText;

std::string Utf8(const std::wstring& w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    if (n)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

// 8-bit text of the system's code page, as UTF-8.
std::string FromAnsi(const std::string& s)
{
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    if (n)
        MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return Utf8(w);
}

// A window's text as shown, read with the wide message, as UTF-8.
std::string Shown(HWND hwnd)
{
    int n = static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
    std::wstring w(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(hwnd, WM_GETTEXT, w.size(), reinterpret_cast<LPARAM>(&w[0]));
    w.resize(static_cast<size_t>(n));
    return Utf8(w);
}

std::string WithoutLineBreaks(std::string s)
{
    std::string out;
    for (char c : s)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

std::string ShellFolder(int csidl)
{
    char buf[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf);
    return buf;
}

std::string StartMenuLink() { return ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Corvalene.lnk"; }

const char kUninstallEntry[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvalene";

// The world decides: its code page is Russian's, or the switch asks for
// German on a Western one.
struct Spoken {
    Language language;
    std::string args;
    const char* description;  // the Start menu entry's, UTF-8
};
Spoken ThisWorld()
{
    if (GetACP() == 1251)
        return {Language::Russian, "", "Corvalene: по слову в день на пяти языках"};
    return {Language::German, "/lang:de", "Corvalene: jeden Tag ein Wort in fünf Sprachen"};
}

std::string Front(const Spoken& s, FrontText id) { return FromAnsi(FrontTextIn(s.language, id)); }
std::string Engine(const Spoken& s, EngineText id) { return FromAnsi(worklane::EngineTextIn(s.language, id)); }

class LanguageLife : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    void Clean()
    {
        std::string installed = harness::RegGetString(HKEY_LOCAL_MACHINE, harness::kProductKey, "SetupPath");
        if (!installed.empty())
            harness::RemoveTree(installed);
        harness::SetProductValues(nullptr, nullptr);
        DeleteFileA(StartMenuLink().c_str());
        harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallEntry);
    }

    // The progress window, its caption and button in the language.
    void ExpectProgressWindow(SetupRun& run, const Spoken& s)
    {
        HWND progress = nullptr;
        ASSERT_TRUE(harness::WaitFor([&] {
            auto found = run.Proc().Windows("WorklaneProgress");
            progress = found.empty() ? nullptr : found.front();
            return progress != nullptr;
        }, 10000)) << "no progress window";
        EXPECT_EQ(Engine(s, EngineText::CaptionBefore) + "Corvalene" + Engine(s, EngineText::CaptionAfter),
                  Shown(progress));
        EXPECT_EQ(Engine(s, EngineText::Cancel), Shown(GetDlgItem(progress, IDCANCEL)));
    }
};

TEST_F(LanguageLife, InstallRepairUninstall)
{
    const Spoken s = ThisWorld();
    SetupRun dist("lang-life");
    ASSERT_TRUE(dist.Start("", s.args, nullptr));
    EXPECT_EQ(Front(s, FrontText::WindowTitle), Shown(dist.Window()));
    ASSERT_EQ("IC", dist.Offered());
    dist.Press(IDC_SETUP_INSTALL);

    // The license: caption, buttons and the language's own license file.
    HWND lic = dist.WaitDialog(nullptr);
    ASSERT_NE(nullptr, lic);
    EXPECT_EQ(Front(s, FrontText::LicenseCaption), Shown(lic));
    EXPECT_EQ(Front(s, FrontText::LicenseAgree), Shown(GetDlgItem(lic, IDC_LICENSE_AGREE)));
    EXPECT_EQ(Front(s, FrontText::LicenseCancel), Shown(GetDlgItem(lic, IDC_LICENSE_CANCEL)));
    std::string license = harness::ReadFile(dist.Dir() + "license_" + LanguageCode(s.language) + ".txt");
    ASSERT_FALSE(license.empty());
    EXPECT_EQ(WithoutLineBreaks(FromAnsi(license)), WithoutLineBreaks(Shown(GetDlgItem(lic, IDC_LICENSE_TEXT))));
    harness::ClickCenter(GetDlgItem(lic, IDC_LICENSE_AGREE));
    ExpectProgressWindow(dist, s);
    ASSERT_NE(nullptr, dist.PressYes()) << "no success notice";
    ASSERT_TRUE(dist.WaitExit(20000));

    // The log stays English; it names the choice.
    auto log = dist.Log();
    EXPECT_TRUE(LogInOrder(log, {"StartSetup lpproc ", "OnDllEnd  ", "KYINSTALL_MESSAGE: Run me."})) << Join(log);
    std::string choice = std::string("Language: ") + LanguageCode(s.language) + " from " +
                         (s.args.empty() ? "the user's language" : "/lang");
    EXPECT_GE(harness::FindMessage(log, choice), 0) << Join(log);

    std::string installed = harness::RegGetString(HKEY_LOCAL_MACHINE, harness::kProductKey, "SetupPath") + "\\";
    ASSERT_NE("\\", installed);
    harness::ShellLinkRead link = harness::ReadShellLink(StartMenuLink());
    ASSERT_TRUE(link.ok);
    EXPECT_EQ(s.description, FromAnsi(link.description));
    EXPECT_EQ("Corvalene", harness::RegGetString(HKEY_LOCAL_MACHINE, kUninstallEntry, "DisplayName"));

    // A repair from the distribution: the question, then the notice.
    {
        SetupRun again("lang-life", false);
        ASSERT_TRUE(again.Start("", s.args, nullptr));
        EXPECT_EQ("IRUC", again.Offered());
        again.Press(IDC_SETUP_REPAIR);
        ASSERT_NE(nullptr, again.PressYes()) << "no question";
        ExpectProgressWindow(again, s);
        ASSERT_NE(nullptr, again.PressYes()) << "no success notice";
        ASSERT_TRUE(again.WaitExit(20000));
    }

    // Uninstall from the installed copy, in the same language.
    SetupRun copy(ExistingFolder{installed, true});
    ASSERT_TRUE(copy.Start("", s.args, nullptr));
    EXPECT_EQ(Front(s, FrontText::WindowTitle), Shown(copy.Window()));
    EXPECT_EQ("UC", copy.Offered());
    copy.Press(IDC_SETUP_UNINSTALL);
    ASSERT_NE(nullptr, copy.PressYes()) << "no question";
    ExpectProgressWindow(copy, s);
    ASSERT_TRUE(copy.WaitExit(30000));
    EXPECT_FALSE(harness::RegKeyExists(HKEY_LOCAL_MACHINE, harness::kProductKey));
    EXPECT_TRUE(harness::WaitFor([&] { return !harness::FileExists(installed + "KyInstall.exe"); }, 20000));
}

// On a Western system: /lang:fr gives French, Russian falls back to
// English (and says so in the log), and a code not understood ends the
// program with 1639 before any window, by hand as in a quiet run.
TEST_F(LanguageLife, SwitchOnAWesternSystem)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "for code page 1252";
    {
        SetupRun run("lang-switch");
        ASSERT_TRUE(run.Start("", "/LANG:FR", nullptr));
        EXPECT_EQ("Installation de Corvalene", Shown(run.Window()));
        run.Press(IDC_SETUP_INSTALL);
        HWND lic = run.WaitDialog(nullptr);
        ASSERT_NE(nullptr, lic);
        EXPECT_EQ("Contrat de licence", Shown(lic));
        EXPECT_EQ("J’accepte", Shown(GetDlgItem(lic, IDC_LICENSE_AGREE)));
        harness::ClickCenter(GetDlgItem(lic, IDC_LICENSE_CANCEL));
        ASSERT_TRUE(run.WaitExit(15000));
    }
    {
        SetupRun run("lang-switch", false);
        ASSERT_TRUE(run.Start("", "-lang:ru"));
        EXPECT_EQ("Corvalene Setup", Shown(run.Window()));
        run.Press(IDC_SETUP_INSTALL);
        HWND lic = run.WaitDialog("License Agreement");
        ASSERT_NE(nullptr, lic);
        EXPECT_EQ("I Agree", Shown(GetDlgItem(lic, IDC_LICENSE_AGREE)));
        harness::ClickCenter(GetDlgItem(lic, IDC_LICENSE_CANCEL));
        ASSERT_TRUE(run.WaitExit(15000));
        auto log = run.Log();
        EXPECT_GE(harness::FindMessage(log, "Language: ru from /lang needs code page 1251, the system's is 1252: "
                                            "English"), 0)
            << Join(log);
    }
    struct Bad { const char* args; const char* line; };
    for (Bad bad : {Bad{"/lang:xx", "Language: /lang:xx is not one of en, de, fr, es, it, ru"},
                    Bad{"/quiet /install /lang:deu", "Language: /lang:deu is not one of en, de, fr, es, it, ru"}}) {
        SetupRun run("lang-bad");
        WatchedRun watched = run.RunWatched(bad.args);
        ASSERT_TRUE(watched.ended) << bad.args;
        EXPECT_EQ(1639u, watched.exitCode) << bad.args;
        EXPECT_TRUE(watched.shown.empty()) << bad.args << ": " << Join(watched.shown);
        auto log = run.Log();
        EXPECT_GE(harness::FindMessage(log, bad.line), 0) << Join(log);
    }
}

}  // namespace
