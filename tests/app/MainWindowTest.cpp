// The real KyInstall.exe from a staged distribution: what its main window
// offers, where it sits, what it logs while it opens, and its license.
#include "tests/app/SetupRun.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>
#include <memory>

using harness::FindMessage;

namespace {

// Drops the last character whatever it is, so a path that already lacks its trailing backslash
// would lose a letter.
std::string NoSlash(const std::string& dir) { return dir.substr(0, dir.size() - 1); }

// Changes ASCII letters only; digits, backslashes and bytes above 127 pass through, so the result
// differs from the original path in case alone.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The pixel of a 24-bit bottom-up BMP file at (x, y), top-left origin.
COLORREF BmpPixel(const std::string& bytes, int x, int y)
{
    // The headers are read in place without a size check: bytes must hold a complete BMP file, and
    // x and y must lie inside the picture.
    const auto* fh = reinterpret_cast<const BITMAPFILEHEADER*>(bytes.data());
    const auto* ih = reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data() + sizeof(BITMAPFILEHEADER));
    // Each row is padded to a multiple of four bytes: a width of 5 gives 15 bytes of pixels, (15 +
    // 3) & ~3 = 16.
    int stride = (ih->biWidth * 3 + 3) & ~3;
    // Rows are stored from the bottom up, so in a picture 480 high y = 1 is stored row 478.
    size_t at = fh->bfOffBits + static_cast<size_t>(ih->biHeight - 1 - y) * static_cast<size_t>(stride) +
                static_cast<size_t>(x) * 3;
    // The bytes of a pixel lie in the order blue, green, red, the reverse of RGB's arguments.
    auto b = static_cast<BYTE>(bytes[at]), g = static_cast<BYTE>(bytes[at + 1]), r = static_cast<BYTE>(bytes[at + 2]);
    return RGB(r, g, b);
}

TEST(MainWindow, OfferedButtonsFollowVersionAndSetupPath)
{
    // The cases build their SetupPath values from this folder, so it has to be the one SetupRun
    // stages for "offer"; the assertion in the loop checks that.
    const std::string dir = "C:\\kytest\\offer\\";
    struct Case { const char* label; const char* version; std::string setupPath; bool hasPath; const char* offered; };
    // The letters stand for Install, Repair, Uninstall and Close. Install and Repair disappear
    // only when SetupPath equals the program's own folder exactly, without a trailing backslash
    // and in the same case; a path that differs in either counts as another folder. Version
    // decides the rest: "1.0" counts as not installed, while "10.0.0" counts as installed.
    const Case cases[] = {
        {"no-key", nullptr, "", false, "IC"},
        {"version-1.0.0", "1.0.0", "", false, "IRUC"},
        {"version-1.0", "1.0", "", false, "IC"},
        {"version-10.0.0", "10.0.0", "", false, "IRUC"},
        {"from-setup-path-not-installed", nullptr, NoSlash(dir), true, "C"},
        {"from-setup-path-installed", "1.0.0", NoSlash(dir), true, "UC"},
        {"setup-path-trailing-backslash", "1.0.0", dir, true, "IRUC"},
        {"setup-path-other-case", "1.0.0", Upper(NoSlash(dir)), true, "IRUC"},
        {"setup-path-other-case-not-installed", nullptr, Upper(NoSlash(dir)), true, "IC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A null pointer stands for a missing SetupPath, which an empty string would not express.
        harness::SetProductValues(c.version, c.hasPath ? c.setupPath.c_str() : nullptr);
        SetupRun run("offer");
        ASSERT_EQ(dir, run.Dir());
        ASSERT_TRUE(run.Start());
        EXPECT_EQ(c.offered, run.Offered());
        harness::PumpFor(400);
        harness::Shot(run.Window()).Save(std::string("main-") + c.label + ".bmp");
        PostMessageA(run.Window(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(run.WaitExit());
    }
    harness::SetProductValues(nullptr, nullptr);
}

TEST(MainWindow, SizeShapePlacementAndButtons)
{
    // A version without a SetupPath makes all four buttons appear, and the placement checks below
    // need each of them.
    harness::SetProductValues("1.0.0", nullptr);
    SetupRun run("geometry");
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Centred in the work area, not the whole screen: a work area of 1024 by 768 at the origin
    // gives left 192 and top 144.
    int left = work.left + ((work.right - work.left) - 640) / 2;
    int top = work.top + ((work.bottom - work.top) - 480) / 2;
    // Has to be read before the program starts, because the window then covers this spot. It is
    // compared with the cut-out corner at (1, 1) below.
    COLORREF behind = harness::ScreenPixel(left + 1, top + 1);
    ASSERT_TRUE(run.Start());
    harness::PumpFor(500);

    RECT r = harness::WindowRect(run.Window());
    EXPECT_EQ(640, r.right - r.left);
    EXPECT_EQ(480, r.bottom - r.top);
    EXPECT_EQ(left, r.left);
    EXPECT_EQ(top, r.top);
    EXPECT_TRUE(GetWindowLongA(run.Window(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so this also demands a window
    // without a plain border.
    EXPECT_FALSE(GetWindowLongA(run.Window(), GWL_STYLE) & WS_CAPTION);

    struct Place { int id; int x; int y; };
    // Offsets from the window's top left corner. At 84 pixels wide the lower left buttons overlap
    // slightly: Install ends at 98 and Repair begins at 93, Repair ends at 177 and Uninstall
    // begins at 173.
    const Place places[] = {
        {IDC_SETUP_CLOSE, 539, 446}, {IDC_SETUP_INSTALL, 14, 414},
        {IDC_SETUP_UNINSTALL, 173, 414}, {IDC_SETUP_REPAIR, 93, 414},
    };
    for (const Place& p : places) {
        RECT b = harness::WindowRect(run.Button(p.id));
        EXPECT_EQ(r.left + p.x, b.left) << p.id;
        EXPECT_EQ(r.top + p.y, b.top) << p.id;
        EXPECT_EQ(84, b.right - b.left) << p.id;
        EXPECT_EQ(33, b.bottom - b.top) << p.id;
    }

    // The skin's pure-red corner is cut out: the screen shows what was
    // behind the window there. Elsewhere the screen shows the skin.
    std::string skin = harness::ReadFile(run.Dir() + "setup.bmp");
    // If the skin were not red here, the transparency check below would say nothing about the
    // cut-out.
    ASSERT_EQ(RGB(255, 0, 0), BmpPixel(skin, 1, 1));
    harness::Shot shot(run.Window());
    EXPECT_EQ(behind, shot.At(1, 1));
    EXPECT_EQ(BmpPixel(skin, 320, 200), shot.At(320, 200));
    EXPECT_EQ(BmpPixel(skin, 320, 60), shot.At(320, 60));
    shot.Save("main-window.bmp");
    PostMessageA(run.Window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(run.WaitExit());
    harness::SetProductValues(nullptr, nullptr);
}

TEST(MainWindow, OpeningLinesOfTheLog)
{
    // The path is made of printf conversions: it must reach the log unchanged, which fails if the
    // program ever uses the value as a format string.
    harness::SetProductValues("1.0.0", "%s%n%x");
    SetupRun run("openlog");
    ASSERT_TRUE(run.Start());
    PostMessageA(run.Window(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(run.WaitExit());

    char sys[MAX_PATH];
    GetSystemDirectoryA(sys, MAX_PATH);
    std::string fonts = sys;
    // Swaps the last part of the system folder: C:\windows\system32 becomes C:\windows\fonts.
    fonts = fonts.substr(0, fonts.find_last_of('\\')) + "\\fonts";
    const std::vector<std::string> expected = {
        "FontsFileName = " + fonts,
        "strRegPathSOFTWARE\\tamboril",
        "Version1.0.0",
        "strre0",
        "%s%n%x",
    };
    // Compares the whole log, so closing with WM_CLOSE must add nothing after the five opening
    // lines. Other tests count on the same five.
    EXPECT_EQ(expected, run.Log());
    harness::SetProductValues(nullptr, nullptr);
}

// Whether a process that pid started is running.
bool HasChildProcess(DWORD pid)
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // A failed snapshot reads as "no child"; the caller polls, so it simply tries again.
    if (snap == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32 pe{};
    // Process32First fails unless the size is set beforehand.
    pe.dwSize = sizeof pe;
    bool found = false;
    for (BOOL more = Process32First(snap, &pe); more && !found; more = Process32Next(snap, &pe))
        found = pe.th32ParentProcessID == pid;
    CloseHandle(snap);
    return found;
}

// The request to open the fonts folder does not hold up the window, but it
// is made: the shell opens the folder in a process of its own, started by
// the program. (Its window is no sign: other tests end folder windows.)
TEST(MainWindow, FontsFolderIsOpened)
{
    harness::SetProductValues(nullptr, nullptr);
    SetupRun run("fontsfolder");
    harness::Process p;
    ASSERT_TRUE(p.Start(run.Exe()));
    ASSERT_NE(nullptr, p.WaitWindow("Corvalene Setup", 15000));
    // Polled because the child process may appear only after the main window does.
    EXPECT_TRUE(harness::WaitFor([&] { return HasChildProcess(p.Pid()); }, 10000));
}

TEST(MainWindow, EscapeEndsWithoutTheExitSequence)
{
    harness::SetProductValues(nullptr, nullptr);
    SetupRun run("escape");
    ASSERT_TRUE(run.Start());
    harness::Focus(run.Window());
    harness::Key("Escape");
    ASSERT_TRUE(run.WaitExit());
    auto log = run.Log();
    // Closing with the Close button does write this line, as the license tests show; Escape must
    // leave only the five opening lines.
    EXPECT_EQ(-1, FindMessage(log, "KYINSTALL_MESSAGE: Run me."));
    EXPECT_EQ(-1, FindMessage(log, "DelMe  "));
    EXPECT_EQ(5u, log.size());
}

// ---- the license -----------------------------------------------------------

// A staged copy without Install.xml, so that accepting starts nothing,
// with a stand-in engine.
class License : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness::SetProductValues(nullptr, nullptr);
        // Builds the new run before the old one is destroyed, so a test that calls SetUp again has
        // to release a started run first.
        run.reset(new SetupRun("license"));
        DeleteFileA((run->Dir() + "Install.xml").c_str());
        CopyFileA((harness::TestBinDir() + "app\\standins\\standin_now.dll").c_str(),
                  (run->Dir() + "Worklane.dll").c_str(), FALSE);
        // With the uninstall script in place, closing removes nothing.
        if (!harness::FileExists(run->Dir() + "UnInstall.xml"))
            harness::WriteFile(run->Dir() + "UnInstall.xml", "<script/>");
        for (const char* sub : {"lumenprogram", "dornvaleprogram"})
            CreateDirectoryA((run->Dir() + sub).c_str(), nullptr);
    }

    // Opens the license dialog through the Install button.
    HWND OpenLicense()
    {
        // Returns null when the program does not start or no dialog appears; callers must assert
        // on the result before using it.
        if (!run->Start())
            return nullptr;
        run->Press(IDC_SETUP_INSTALL);
        return run->WaitDialog("License Agreement");
    }

    // rel takes no leading backslash, since Dir() already ends with one.
    std::string Path(const char* rel) { return run->Dir() + rel; }

    std::unique_ptr<SetupRun> run;
};

TEST_F(License, TextComesFromTheFirstFileThatOpens)
{
    struct Case { const char* label; bool first, second, third, holdFirst; const char* shown; };
    const Case cases[] = {
        {"first wins", true, true, true, false, "FIRST license"},
        {"first missing", false, true, true, false, "SECOND license"},
        {"first held open", true, true, true, true, "SECOND license"},
        {"only the third", false, false, true, false, "THIRD license"},
        {"none", false, false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        // The staged license.txt would otherwise be found first in the cases that want it missing.
        DeleteFileA(Path("license.txt").c_str());
        if (c.first) harness::WriteFile(Path("license.txt"), "FIRST license");
        if (c.second) harness::WriteFile(Path("lumenprogram\\license.txt"), "SECOND license");
        if (c.third) harness::WriteFile(Path("dornvaleprogram\\license.txt"), "THIRD license");
        HANDLE held = INVALID_HANDLE_VALUE;
        // The handle shares reading only, and it must be open before the program looks for the
        // license. The expected text shows that the program then cannot open the first file and
        // moves on to the second.
        if (c.holdFirst)
            held = CreateFileA(Path("license.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        HWND dlg = OpenLicense();
        ASSERT_NE(nullptr, dlg);
        EXPECT_EQ(c.shown, harness::WindowText(GetDlgItem(dlg, IDC_LICENSE_TEXT)));
        // While open, the handle also blocks deletion of license.txt, which the next case needs.
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        // Cancel declines: the program ends with no further log line.
        harness::ClickCenter(GetDlgItem(dlg, IDC_LICENSE_CANCEL));
        ASSERT_TRUE(run->WaitExit());
        EXPECT_EQ(5u, run->Log().size());
        // Ends this case's run before the next SetUp stages the same folder again.
        run.reset();
    }
}

TEST_F(License, ShownUpToAZeroByteAndReadOnly)
{
    // The length is given because a plain literal would stop at the zero byte: 6 + 1 + 5 = 12.
    harness::WriteFile(Path("license.txt"), std::string("before\0after", 12));
    HWND dlg = OpenLicense();
    ASSERT_NE(nullptr, dlg);
    HWND box = GetDlgItem(dlg, IDC_LICENSE_TEXT);
    EXPECT_EQ("before", harness::WindowText(box));
    // The click puts the caret in the text, so the three keys would insert or delete a character
    // if the box were editable.
    harness::ClickCenter(box);
    harness::Key("x");
    harness::Key("BackSpace");
    harness::Key("Delete");
    harness::PumpFor(200);
    EXPECT_EQ("before", harness::WindowText(box));
    harness::Shot(dlg).Save("license.bmp");
    harness::Key("Escape");
    ASSERT_TRUE(run->WaitExit());
}

TEST_F(License, AgreeHidesInstallAndKeepsTheWindow)
{
    HWND dlg = OpenLicense();
    ASSERT_NE(nullptr, dlg);
    harness::ClickCenter(GetDlgItem(dlg, IDC_LICENSE_AGREE));
    ASSERT_TRUE(harness::WaitFor([&] { return !IsWindow(dlg); }, 5000));
    // With no version set, Repair and Uninstall were not offered to begin with; once Install is
    // hidden, only Close is left.
    EXPECT_TRUE(harness::WaitFor([&] { return run->Offered() == "C"; }, 3000)) << run->Offered();
    EXPECT_TRUE(run->Proc().Running());
    // No script: the engine is released and nothing else happens.
    EXPECT_EQ(-1, FindMessage(run->Log(), "StartSetup lpproc "));
    // Unlike declining the license, the Close button goes through the exit sequence, which the log
    // line below proves.
    run->Press(IDC_SETUP_CLOSE);
    ASSERT_TRUE(run->WaitExit());
    EXPECT_NE(-1, FindMessage(run->Log(), "KYINSTALL_MESSAGE: Run me."));
}

TEST_F(License, EscapeDeclines)
{
    HWND dlg = OpenLicense();
    ASSERT_NE(nullptr, dlg);
    // Here the dialog itself is given the focus, whereas the read-only test sends Escape after
    // clicking in the text box; both must decline.
    harness::Focus(dlg);
    harness::Key("Escape");
    ASSERT_TRUE(run->WaitExit());
    EXPECT_EQ(5u, run->Log().size());
}

}  // namespace
