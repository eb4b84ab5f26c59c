// Walks a newcomer's tour of the product with real clicks: install from the
// distribution, open the Start menu entry it made and the list of installed
// programs, start again (Install, Repair, Uninstall offered), repair,
// start the installed copy (only Uninstall) and uninstall it. Saves a
// picture of every screen and prints what happened. Given languages, it
// tours each of them instead (/lang:xx): install with the pictures of the
// main window, the license, the progress window and the success notice,
// then uninstall again.
//   demo_driver <distribution folder> <picture folder> [de fr es it ru]
#include "tests/harness/Harness.h"
#include "res/resource.h"
#include "support/FrontTexts.h"

#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

std::string g_shots;
int g_step = 0;

void Say(const std::string& text)
{
    printf("demo: %s\n", text.c_str());
    fflush(stdout);
}

// settleMs lets the window finish painting; a window that lives only
// briefly (the progress window) gets a shorter wait.
void Picture(HWND hWnd, const char* name, DWORD settleMs = 700)
{
    harness::PumpFor(settleMs);
    if (!IsWindow(hWnd))
        return;
    char file[64];
    wsprintfA(file, "%02d-%s.bmp", ++g_step, name);
    harness::Shot(hWnd).Save(g_shots + file);
    Say(std::string("  picture ") + file);
}

// A window of the program other than the main one: by text, or (null) the
// first captionless dialog, or (empty) any other window.
HWND WaitOther(harness::Process& p, HWND main, const char* text, DWORD ms = 20000)
{
    HWND found = nullptr;
    harness::WaitFor([&] {
        for (HWND h : p.Windows()) {
            if (h == main)
                continue;
            std::string t = harness::WindowText(h);
            bool match = text ? (*text ? t == text : harness::ClassName(h) != "#32770")
                              : (harness::ClassName(h) == "#32770" && t.empty());
            if (match) {
                found = h;
                return true;
            }
        }
        return false;
    }, ms);
    return found;
}

std::string Offered(HWND main)
{
    std::string s;
    struct B { int id; const char* name; };
    const B buttons[] = {{IDC_SETUP_INSTALL, "Install"}, {IDC_SETUP_REPAIR, "Repair"},
                         {IDC_SETUP_UNINSTALL, "Uninstall"}, {IDC_SETUP_CLOSE, "Close"}};
    for (const B& b : buttons)
        if (harness::IsShown(GetDlgItem(main, b.id)))
            s += s.empty() ? b.name : std::string(", ") + b.name;
    return s;
}

bool Fail(const std::string& why)
{
    Say("FAILED: " + why);
    return false;
}

HWND StartSetup(harness::Process& p, const std::string& exe, const char* picture, const std::string& args = "",
                const char* title = "Corvalene Setup")
{
    Say("starting " + exe + (args.empty() ? "" : " " + args));
    if (!p.Start(exe, args))
        return nullptr;
    HWND main = p.WaitWindow(title, 20000);
    harness::PumpFor(500);
    harness::CloseShellFolderWindows();
    if (main) {
        Say("  offered: " + Offered(main));
        Picture(main, picture);
    }
    return main;
}

// Confirms a question or a notice with its Yes button.
bool PressYes(harness::Process& p, HWND main, const char* picture)
{
    HWND dlg = WaitOther(p, main, nullptr);
    if (!dlg)
        return false;
    Picture(dlg, picture);
    harness::ClickCenter(GetDlgItem(dlg, IDOK));
    return true;
}

bool Install(const std::string& dist)
{
    harness::Process p;
    HWND main = StartSetup(p, dist + "KyInstall.exe", "main-not-installed");
    if (!main)
        return Fail("no main window");
    Say("pressing Install");
    harness::ClickCenter(GetDlgItem(main, IDC_SETUP_INSTALL));
    HWND lic = WaitOther(p, main, "License Agreement");
    if (!lic)
        return Fail("no license dialog");
    Picture(lic, "license");
    Say("accepting the license");
    harness::ClickCenter(GetDlgItem(lic, IDC_LICENSE_AGREE));
    if (HWND progress = WaitOther(p, main, "", 5000))
        Picture(progress, "progress", 200);
    Say("waiting for the success notice");
    if (!PressYes(p, main, "success"))
        return Fail("no success notice");
    return p.WaitExit(20000) || Fail("the program did not end");
}

bool Repair(const std::string& dist)
{
    harness::Process p;
    HWND main = StartSetup(p, dist + "KyInstall.exe", "main-installed");
    if (!main)
        return Fail("no main window");
    Say("pressing Repair");
    harness::ClickCenter(GetDlgItem(main, IDC_SETUP_REPAIR));
    if (!PressYes(p, main, "confirm-repair"))
        return Fail("no question");
    if (!PressYes(p, main, "repair-success"))
        return Fail("no success notice");
    return p.WaitExit(20000) || Fail("the program did not end");
}

bool Uninstall(const std::string& installed)
{
    harness::Process p;
    HWND main = StartSetup(p, installed + "KyInstall.exe", "main-installed-copy");
    if (!main)
        return Fail("no main window");
    Say("pressing Uninstall");
    harness::ClickCenter(GetDlgItem(main, IDC_SETUP_UNINSTALL));
    if (!PressYes(p, main, "confirm-uninstall"))
        return Fail("no question");
    if (!p.WaitExit(30000))
        return Fail("the program did not end");
    Say("waiting for the installed copy to remove itself");
    bool gone = harness::WaitFor([&] { return !harness::FileExists(installed + "KyInstall.exe"); }, 30000);
    Say(gone ? "  the installed copy is gone" : "  the installed copy is still there");
    return gone;
}

std::string ShellFolder(int csidl)
{
    char buf[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf);
    return buf;
}

// The first visible top-level window of that class and text (either may
// be null), in any process, waiting up to ms.
HWND WaitAnyWindow(const char* className, const char* text, DWORD ms)
{
    HWND found = nullptr;
    harness::WaitFor([&] {
        found = FindWindowA(className, text);
        return found && IsWindowVisible(found);
    }, ms);
    return found;
}

// Closes a window of another process and waits for that process to end.
void CloseOther(HWND hWnd)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hWnd, &pid);
    harness::Process owner;
    owner.Attach(pid);
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
    owner.WaitExit(10000);
}

// Opens the Start menu entry as the shell does and shows the product.
bool StartMenuEntry()
{
    std::string link = ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Corvalene.lnk";
    Say("opening the Start menu entry " + link);
    if ((INT_PTR)ShellExecuteA(nullptr, "open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL) <= 32)
        return Fail("the shell could not open the Start menu entry");
    HWND word = WaitAnyWindow("CorvaleneWordOfTheDay", "Corvalene", 20000);
    if (!word)
        return Fail("no Corvalene window");
    Say("  Corvalene shows the word of the day: " + harness::WindowText(GetDlgItem(word, 101)));
    Picture(word, "start-menu-corvalene");
    CloseOther(word);
    return true;
}

// The platform's list of installed programs, the one Programs and
// Features shows (Wine's uninstaller without arguments).
bool InstalledPrograms()
{
    Say("opening the list of installed programs");
    harness::Process p;
    if (!p.Start(ShellFolder(CSIDL_SYSTEM) + "\\uninstaller.exe"))
        return Fail("the list of installed programs did not start");
    HWND list = nullptr;
    harness::WaitFor([&] {
        for (HWND h : p.Windows())
            if (harness::ClassName(h) == "#32770")
                list = h;
        return list != nullptr;
    }, 20000);
    if (!list)
        return Fail("no list of installed programs");
    Picture(list, "installed-programs", 1200);
    PostMessageA(list, WM_CLOSE, 0, 0);
    if (!p.WaitExit(10000))
        p.Kill();
    return true;
}

// The installed copy's window where nothing is installed any more (the
// program's folder recorded, no version): Close alone. A copy of the
// program and its skin in a folder of its own, closed with Escape (no exit
// sequence), then removed with the record.
bool OnlyClose(const std::string& dist)
{
    const std::string copy = "C:\\Corvalene-Copy";
    CreateDirectoryA(copy.c_str(), nullptr);
    for (const char* file : {"KyInstall.exe", "setup.bmp"}) {
        if (!CopyFileA((dist + file).c_str(), (copy + "\\" + file).c_str(), FALSE))
            return Fail(std::string("cannot copy ") + file);
    }
    harness::SetProductValues(nullptr, copy.c_str());
    bool shown = false;
    {
        harness::Process p;
        HWND main = StartSetup(p, copy + "\\KyInstall.exe", "main-only-close");
        shown = main != nullptr;
        if (main)
            PostMessageA(main, WM_COMMAND, IDCANCEL, 0);
        if (!p.WaitExit(15000))
            p.Kill();
    }
    harness::SetProductValues(nullptr, nullptr);
    harness::RemoveTree(copy);
    return shown || Fail("no main window");
}

std::string InstalledFolder()
{
    std::string dir = harness::RegGetString(HKEY_LOCAL_MACHINE, harness::kProductKey, "SetupPath");
    return dir.empty() ? dir : dir + "\\";
}

// One language's install, pictured, and its uninstall from the installed
// copy. The texts it waits for are the catalogue's, in this system's code
// page.
bool LanguageTour(const std::string& dist, Language language)
{
    const std::string code = LanguageCode(language);
    const std::string args = "/lang:" + code;
    const std::string title = FrontTextIn(language, FrontText::WindowTitle);
    harness::Process p;
    HWND main = StartSetup(p, dist + "KyInstall.exe", ("lang-" + code + "-main").c_str(), args, title.c_str());
    if (!main)
        return Fail("no main window in " + code);
    harness::ClickCenter(GetDlgItem(main, IDC_SETUP_INSTALL));
    HWND lic = WaitOther(p, main, FrontTextIn(language, FrontText::LicenseCaption));
    if (!lic)
        return Fail("no license dialog in " + code);
    Picture(lic, ("lang-" + code + "-license").c_str());
    harness::ClickCenter(GetDlgItem(lic, IDC_LICENSE_AGREE));
    if (HWND progress = WaitOther(p, main, "", 5000))
        Picture(progress, ("lang-" + code + "-progress").c_str(), 200);
    if (!PressYes(p, main, ("lang-" + code + "-success").c_str()))
        return Fail("no success notice in " + code);
    if (!p.WaitExit(20000))
        return Fail("the program did not end");

    std::string installed = InstalledFolder();
    harness::Process copy;
    HWND copyMain = StartSetup(copy, installed + "KyInstall.exe", ("lang-" + code + "-main-installed-copy").c_str(),
                               args, title.c_str());
    if (!copyMain)
        return Fail("no main window of the installed copy in " + code);
    harness::ClickCenter(GetDlgItem(copyMain, IDC_SETUP_UNINSTALL));
    if (!PressYes(copy, copyMain, ("lang-" + code + "-confirm-uninstall").c_str()))
        return Fail("no question in " + code);
    if (!copy.WaitExit(30000))
        return Fail("the installed copy did not end");
    return harness::WaitFor([&] { return !harness::FileExists(installed + "KyInstall.exe"); }, 30000) ||
           Fail("the installed copy is still there");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        printf("usage: demo_driver <distribution folder> <picture folder>\n");
        return 2;
    }
    std::string dist = std::string(argv[1]) + "\\";
    g_shots = std::string(argv[2]) + "\\";
    if (argc > 3) {
        for (int i = 3; i < argc; ++i) {
            LanguageSwitch asked = ReadLanguageSwitch((std::string("/lang:") + argv[i]).c_str());
            if (!asked.known)
                return Fail(std::string("no such language: ") + argv[i]), 2;
            Say(std::string("touring the product in ") + argv[i]);
            if (!LanguageTour(dist, asked.language))
                return 1;
        }
        Say("done");
        return 0;
    }

    if (!Install(dist))
        return 1;
    std::string installed = InstalledFolder();
    Say("installed into " + installed);
    if (!StartMenuEntry() || !InstalledPrograms())
        return 1;
    if (!Repair(dist))
        return 1;
    if (installed.empty() || !Uninstall(installed))
        return 1;
    if (!OnlyClose(dist))
        return 1;
    Say(harness::RegKeyExists(HKEY_LOCAL_MACHINE, harness::kProductKey) ? "the product key is still there"
                                                                        : "the product key is gone");
    Say("done");
    return 0;
}
