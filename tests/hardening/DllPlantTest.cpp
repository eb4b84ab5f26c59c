// Libraries planted beside the setup program under the names of system
// libraries (version.dll, riched32.dll, dwmapi.dll, uxtheme.dll), as in a
// downloads folder. Each is a tracer that leaves a file when loaded. Wine
// prefers its own built-in libraries; the programs run with those four set
// to prefer a native copy, as Windows would.
#include "tests/hardening/HardeningSupport.h"

#include <gtest/gtest.h>
#include <set>

namespace {

const char* const kNames[] = {"version.dll", "riched32.dll", "dwmapi.dll", "uxtheme.dll"};
const std::string kTraces = "C:\\kytest\\planted\\";
const std::string kEngineCall = "C:\\kytest\\engine-call.txt";
// A planted version.dll has none of the real one's exports, and Wine's own
// user32 imports from it: with it preferred, a program that imports user32
// stops early. For the control program it is preferred on its own, in a run
// of its own; the setup program runs with all four preferred.
const std::wstring kPreferNative = L"WINEDLLOVERRIDES='mscoree,mshtml=;riched32,dwmapi,uxtheme=n,b'";
const std::wstring kPreferNativeVersion = L"WINEDLLOVERRIDES='mscoree,mshtml=;version=n,b'";
const std::wstring kPreferAllNative = L"WINEDLLOVERRIDES='mscoree,mshtml=;riched32,dwmapi,uxtheme,version=n,b'";

std::string StandIn(const char* file) { return harness::TestBinDir() + "app\\standins\\" + file; }

// The planted libraries that left a trace, each naming the program.
std::set<std::string> Traces(const std::string& program)
{
    std::set<std::string> loaded;
    for (const char* name : kNames) {
        const std::string trace = harness::ReadFile(kTraces + name + ".trace");
        if (trace.empty())
            continue;
        EXPECT_EQ(program, trace) << name;
        loaded.insert(name);
    }
    return loaded;
}

class HardeningDllSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness::SetProductValues(nullptr, nullptr);
        harness::RemoveTree("C:\\kytest\\planted");
        DeleteFileA(kEngineCall.c_str());
        dir = harness::Stage("downloads");
        CreateDirectoryA((dir + "Log").c_str(), nullptr);
        for (const char* name : kNames)
            ASSERT_TRUE(CopyFileA((harness::TestBinDir() + "hardening\\planted\\" + name).c_str(),
                                  (dir + name).c_str(), FALSE)) << name;
        ASSERT_TRUE(CopyFileA((harness::TestBinDir() + "hardening\\name_loader.exe").c_str(),
                              (dir + "name_loader.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(StandIn("standin_now.dll").c_str(), (dir + "Worklane.dll").c_str(), FALSE));
    }
    void TearDown() override { harness::RemoveTree("C:\\kytest\\planted"); }

    // The name loader, through the Wine loader so that the library
    // preferences apply from the first library on.
    std::set<std::string> RunNameLoader(const std::wstring& args, const std::wstring& preferences)
    {
        harness::RemoveTree("C:\\kytest\\planted");
        hardening::WideProcess p;
        EXPECT_TRUE(p.StartThroughLoader(hardening::Widen(dir + "name_loader.exe"), preferences, args));
        EXPECT_TRUE(p.WaitExit(15000));
        return Traces(dir + "name_loader.exe");
    }

    std::string dir;
};

// The control: loaded by name without a restriction, every tracer shows.
TEST_F(HardeningDllSearch, TracersShowWhenLoadedByName)
{
    EXPECT_EQ((std::set<std::string>{"dwmapi.dll", "riched32.dll", "uxtheme.dll"}),
              RunNameLoader(L"free", kPreferNative));
    EXPECT_EQ(std::set<std::string>{"version.dll"}, RunNameLoader(L"free", kPreferNativeVersion));
}

// With the restriction in place at the program's first instruction, what
// the loader brings in with the program's own imports before that
// instruction still gets in: the name loader imports user32, which imports
// version.dll, and comctl32, which loads uxtheme.dll while it starts. This
// is why the setup program binds those libraries at their first call.
TEST_F(HardeningDllSearch, WhatWineLoadsBeforeTheProgramRuns)
{
    EXPECT_EQ(std::set<std::string>{"uxtheme.dll"}, RunNameLoader(L"restricted", kPreferNative));
    EXPECT_EQ(std::set<std::string>{"version.dll"}, RunNameLoader(L"restricted", kPreferNativeVersion));
}

// The setup program from the downloads folder, a whole installation with
// the license (rich edit) and the engine, loaded by its full path with its
// own folder searched for what it imports. Which of the planted libraries
// it loads: none with the process-wide restriction, version.dll included.
// The older search form (the program as built for a kernel without the
// DLL-search update) still loads the rich edit, the window libraries and
// the engine from where they belong; what the system's own libraries load
// by name (Wine's user32 the theme library) is looked for beside the
// program first there, which no program can change on such a system.
TEST_F(HardeningDllSearch, SetupLoadsNoPlantedLibrary)
{
    struct Case {
        const char* what;
        const char* program;   // in build\tests
        const char* engine;
        std::set<std::string> loaded;
    };
    const Case cases[] = {
        {"restricted search", nullptr, "standin_now.dll", {}},
        {"engine importing a library beside it", nullptr, "standin_companion.dll", {}},
        {"older search form", "hardening\\KyInstallOlderSearch.exe", "standin_companion.dll", {"uxtheme.dll"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::RemoveTree("C:\\kytest\\planted");
        DeleteFileA(kEngineCall.c_str());
        if (c.program) {
            ASSERT_TRUE(CopyFileA((harness::TestBinDir() + c.program).c_str(), (dir + "KyInstall.exe").c_str(),
                                  FALSE));
        }
        ASSERT_TRUE(CopyFileA(StandIn(c.engine).c_str(), (dir + "Worklane.dll").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(StandIn("kycompanion.dll").c_str(), (dir + "kycompanion.dll").c_str(), FALSE));

        hardening::WideProcess p;
        ASSERT_TRUE(p.StartThroughLoader(hardening::Widen(dir + "KyInstall.exe"), kPreferAllNative));
        HWND w = p.WaitWindow("Corvalene Setup", 15000);
        ASSERT_NE(nullptr, w);
        harness::PumpFor(300);
        harness::CloseShellFolderWindows();
        harness::ClickCenter(GetDlgItem(w, IDC_SETUP_INSTALL));
        HWND license = p.WaitWindow("License Agreement", 10000);
        ASSERT_NE(nullptr, license);
        EXPECT_EQ("RICHEDIT", harness::ClassName(GetDlgItem(license, IDC_LICENSE_TEXT)));
        harness::ClickCenter(GetDlgItem(license, IDC_LICENSE_AGREE));
        // The success notice, not the message box of an engine that failed
        // to load.
        HWND notice = nullptr;
        ASSERT_TRUE(harness::WaitFor([&] {
            for (HWND h : p.Windows())
                if (h != w && h != license && harness::ClassName(h) == "#32770")
                    notice = h;
            return notice != nullptr;
        }, 10000));
        EXPECT_EQ("", harness::MessageBoxText(notice));
        harness::PumpFor(300);
        harness::ClickCenter(GetDlgItem(notice, IDOK));
        ASSERT_TRUE(p.WaitExit(15000));
        EXPECT_EQ(0u, p.ExitCode());
        EXPECT_EQ(dir + "Install.xml|1|1", harness::ReadFile(kEngineCall));
        EXPECT_EQ(c.loaded, Traces(dir + "KyInstall.exe"));
    }
}

}  // namespace
