// Bad skins under the real KyInstall.exe: files cut short, without pixels,
// of impossible sizes, of other formats, folders, outlines too complex for
// the platform, and bitmaps of every palette depth and compression. The
// program must open a working window every time: a plain dialog at its
// template size, or the skin's size with the outline the skin draws, or,
// when the outline needs more rectangles than the platform takes, the
// skin's size and face with no outline.
#include "tests/hardening/HardeningSupport.h"
#include "tests/hardening/SkinFiles.h"

#include <gtest/gtest.h>
#include <functional>

using namespace skinfiles;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr COLORREF kDialogColour = RGB(241, 227, 195);

COLORREF AsColorref(DWORD rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// A grey skin with a pure red square in its top-left corner.
DWORD Corner(int x, int y) { return x < 40 && y < 40 ? kRed : kGrey; }

// Pure red on every other pixel: one rectangle per grey pixel, 153,600.
DWORD Checkerboard(int x, int y) { return (x + y) % 2 == 0 ? kRed : kGrey; }

// Every other pixel red in the first `rows` full rows and in the first
// `extra` * 2 pixels of the next; red below: `rows` * 320 + `extra`
// rectangles.
Picture Outline(int rows, int extra)
{
    return [rows, extra](int x, int y) {
        if (y < rows || (y == rows && x < 2 * extra))
            return x % 2 == 0 ? kGrey : kRed;
        return kRed;
    };
}

// A palette of `size` distinct colours, none pure red, with red and grey
// at the given places.
std::vector<DWORD> Palette(int size, int redAt, int greyAt)
{
    std::vector<DWORD> p(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        p[static_cast<size_t>(i)] = 0x00102030 + static_cast<DWORD>(i) * 0x00010101;
    p[static_cast<size_t>(redAt)] = kRed;
    p[static_cast<size_t>(greyAt)] = kGrey;
    return p;
}

enum class Outcome { Plain, Shaped, Rectangle };

struct SkinCase {
    const char* label;
    std::function<void(const std::string& path)> put;
    Outcome outcome;
    int width = kWidth;    // the skin's, when it takes effect
    int height = kHeight;
};

void Write(const std::string& path, const std::string& bytes)
{
    DeleteFileA(path.c_str());
    RemoveDirectoryA(path.c_str());
    harness::WriteFile(path, bytes);
}

std::function<void(const std::string&)> File(std::string bytes)
{
    return [bytes](const std::string& path) { Write(path, bytes); };
}

std::string Real(const char* rel) { return harness::ReadFile(harness::DistDir() + rel); }

class HardeningSkins : public ::testing::Test {
protected:
    void SetUp() override { harness::SetProductValues("1.0.0", nullptr); }
    void TearDown() override { harness::SetProductValues(nullptr, nullptr); }

    // The main window's size without any skin, measured once.
    static SIZE PlainSize()
    {
        static SIZE s_plain = {0, 0};
        if (s_plain.cx == 0) {
            SetupRun run("badskin");
            DeleteFileA((run.Dir() + "setup.bmp").c_str());
            if (run.Start())
                s_plain = hardening::WindowSize(run.Window());
            hardening::CloseMain(run);
        }
        return s_plain;
    }

    // The main window with the case's setup.bmp: its size, outline and
    // face, that it answers, and that it closes.
    void ExpectMainWindow(const SkinCase& c)
    {
        SCOPED_TRACE(c.label);
        SetupRun run("badskin");
        c.put(run.Dir() + "setup.bmp");

        RECT work;
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        const int left = work.left + ((work.right - work.left) - kWidth) / 2;
        const int top = work.top + ((work.bottom - work.top) - kHeight) / 2;
        const COLORREF behind = harness::ScreenPixel(left + 10, top + 10);

        DWORD start = GetTickCount();
        ASSERT_TRUE(run.Start()) << "no main window";
        const DWORD opened = GetTickCount() - start;
        harness::PumpFor(500);
        HWND w = run.Window();
        ASSERT_TRUE(hardening::Responsive(w));
        const SIZE size = hardening::WindowSize(w);
        harness::Shot shot(w);
        switch (c.outcome) {
        case Outcome::Plain:
            EXPECT_EQ(PlainSize().cx, size.cx);
            EXPECT_EQ(PlainSize().cy, size.cy);
            EXPECT_FALSE(hardening::HasRegion(w));
            EXPECT_EQ(kDialogColour, shot.At(5, 5));
            break;
        case Outcome::Shaped:
            EXPECT_EQ(kWidth, size.cx);
            EXPECT_EQ(kHeight, size.cy);
            EXPECT_FALSE(hardening::InRegion(w, 10, 10));
            EXPECT_TRUE(hardening::InRegion(w, 320, 100));
            EXPECT_TRUE(hardening::InRegion(w, 40, 10));
            EXPECT_EQ(behind, shot.At(10, 10));
            EXPECT_EQ(AsColorref(kGrey), shot.At(320, 100));
            EXPECT_EQ(AsColorref(kGrey), shot.At(40, 10));
            break;
        case Outcome::Rectangle:
            EXPECT_EQ(c.width, size.cx);
            EXPECT_EQ(c.height, size.cy);
            EXPECT_FALSE(hardening::HasRegion(w));
            // Pixels only where the whole window is on the screen.
            if (harness::WindowRect(w).left >= 0 && c.width <= GetSystemMetrics(SM_CXSCREEN)) {
                EXPECT_EQ(AsColorref(kRed), shot.At(1, 1));
                EXPECT_EQ(AsColorref(kGrey), shot.At(0, 1));
            }
            break;
        }
        shot.Save(std::string("hardening-skin-") + c.label + ".bmp");
        std::printf("skin %-24s window %ldx%ld, open in %lu ms\n", c.label, size.cx, size.cy,
                    static_cast<unsigned long>(opened));
        EXPECT_TRUE(hardening::CloseMain(run));
    }
};

TEST_F(HardeningSkins, BadFilesLeaveAPlainWindow)
{
    const std::string real = Real("setup.bmp");
    ASSERT_GT(real.size(), 1000u);
    const SIZE plain = PlainSize();
    ASSERT_GT(plain.cx, 0);
    ASSERT_FALSE(plain.cx == kWidth && plain.cy == kHeight);
    const SkinCase cases[] = {
        {"cut-in-the-pixels", File(real.substr(0, real.size() / 2)), Outcome::Plain},
        {"cut-a-few-bytes-short", File(real.substr(0, real.size() - 300)), Outcome::Plain},
        {"cut-in-the-header", File(real.substr(0, 30)), Outcome::Plain},
        {"empty", File(""), Outcome::Plain},
        {"zero-width", File(Bmp(0, 480, 24, BI_RGB, {}, Corner)), Outcome::Plain},
        {"zero-height", File(Bmp(640, 0, 24, BI_RGB, {}, Corner)), Outcome::Plain},
        {"30000x30000-headers-only", File(HeadersOnly(30000, 30000)), Outcome::Plain},
        {"30000x30000-run-length", File(DeclaredRle8(30000, 30000)), Outcome::Plain},
        {"png-named-bmp", File(Png()), Outcome::Plain},
        {"folder", [](const std::string& path) {
             DeleteFileA(path.c_str());
             CreateDirectoryA(path.c_str(), nullptr);
         }, Outcome::Plain},
    };
    for (const SkinCase& c : cases)
        ExpectMainWindow(c);
}

TEST_F(HardeningSkins, EveryPaletteDepthAndCompressionShapesTheWindow)
{
    const SkinCase cases[] = {
        {"24-bit", File(Bmp(kWidth, kHeight, 24, BI_RGB, {}, Corner)), Outcome::Shaped},
        {"1-bit", File(Bmp(kWidth, kHeight, 1, BI_RGB, {kGrey, kRed}, Corner)), Outcome::Shaped},
        {"4-bit", File(Bmp(kWidth, kHeight, 4, BI_RGB, Palette(16, 13, 2), Corner)), Outcome::Shaped},
        {"8-bit", File(Bmp(kWidth, kHeight, 8, BI_RGB, Palette(256, 200, 7), Corner)), Outcome::Shaped},
        {"8-bit-run-length", File(Bmp(kWidth, kHeight, 8, BI_RLE8, Palette(256, 200, 7), Corner)), Outcome::Shaped},
        {"4-bit-run-length", File(Bmp(kWidth, kHeight, 4, BI_RLE4, Palette(16, 13, 2), Corner)), Outcome::Shaped},
    };
    for (const SkinCase& c : cases)
        ExpectMainWindow(c);
}

// The platform takes about 32,000 rectangles (more kill the process); the
// window refuses outlines of more than 30,000 before asking for a region,
// and stops counting there: a checkerboard of 2000 x 1500 (1.5 million
// rectangles) opens as fast as any other skin.
TEST_F(HardeningSkins, OutlinesTooComplexStayRectangular)
{
    const SkinCase cases[] = {
        {"checkerboard-153600", File(Bmp(kWidth, kHeight, 24, BI_RGB, {}, Checkerboard)), Outcome::Rectangle},
        {"outline-30001", File(Bmp(kWidth, kHeight, 24, BI_RGB, {}, Outline(93, 241))), Outcome::Rectangle},
        {"checkerboard-1500000", File(Bmp(2000, 1500, 1, BI_RGB, {kGrey, kRed}, Checkerboard)),
         Outcome::Rectangle, 2000, 1500},
    };
    for (const SkinCase& c : cases)
        ExpectMainWindow(c);
}

// The largest outline accepted is shaped exactly, and the process lives.
TEST_F(HardeningSkins, LargestOutlineTakenIsExact)
{
    SetupRun run("badskin");
    harness::WriteFile(run.Dir() + "setup.bmp", Bmp(kWidth, kHeight, 24, BI_RGB, {}, Outline(93, 240)));
    ASSERT_TRUE(run.Start());
    harness::PumpFor(500);
    HWND w = run.Window();
    ASSERT_TRUE(hardening::Responsive(w));
    EXPECT_EQ(kWidth, hardening::WindowSize(w).cx);
    EXPECT_EQ(kHeight, hardening::WindowSize(w).cy);
    const POINT in[] = {{0, 0}, {2, 0}, {638, 92}, {478, 93}};
    const POINT out[] = {{1, 0}, {639, 0}, {479, 93}, {480, 93}, {0, 94}, {320, 300}};
    for (POINT p : in)
        EXPECT_TRUE(hardening::InRegion(w, p.x, p.y)) << p.x << "," << p.y;
    for (POINT p : out)
        EXPECT_FALSE(hardening::InRegion(w, p.x, p.y)) << p.x << "," << p.y;
    EXPECT_TRUE(hardening::CloseMain(run));
}

// The confirmation dialog's skin, image\tipdia.bmp: the question still
// comes up, plain at its template's size or shaped at the skin's, answers,
// and goes with the Escape key.
TEST_F(HardeningSkins, ConfirmationDialogSurvivesBadSkins)
{
    const std::string real = Real("image\\tipdia.bmp");
    ASSERT_GT(real.size(), 1000u);
    struct Case {
        const char* label;
        std::function<void(const std::string&)> put;
        bool shaped;
        SIZE size;     // when shaped
        POINT cut;     // outside the outline when shaped
        POINT kept;    // inside it
    };
    // The checkerboard's rows differ from their neighbours, so none of its
    // 10,320 rectangles merge: it takes the platform about a second (see
    // the README for larger ones).
    const Case cases[] = {
        {"cut-short", File(real.substr(0, real.size() - 100)), false, {}, {}, {}},
        {"checkerboard", File(Bmp(344, 60, 24, BI_RGB, {}, Checkerboard)), true, {344, 60}, {0, 0}, {1, 0}},
        {"8-bit-run-length", File(Bmp(344, 130, 8, BI_RLE8, Palette(256, 200, 7), Corner)), true, {344, 130},
         {10, 10}, {100, 100}},
        {"folder", [](const std::string& path) {
             DeleteFileA(path.c_str());
             CreateDirectoryA(path.c_str(), nullptr);
         }, false, {}, {}, {}},
    };
    SIZE plain = {0, 0};   // the template's size, from the first plain case
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetupRun run("badtip");
        c.put(run.Dir() + "image\\tipdia.bmp");
        ASSERT_TRUE(run.Start());
        ASSERT_EQ("IRUC", run.Offered());
        run.Press(IDC_SETUP_REPAIR);
        HWND ask = run.WaitDialog(nullptr);
        ASSERT_NE(nullptr, ask);
        harness::PumpFor(500);
        ASSERT_TRUE(hardening::Responsive(ask));
        const SIZE size = hardening::WindowSize(ask);
        if (c.shaped) {
            EXPECT_EQ(c.size.cx, size.cx);
            EXPECT_EQ(c.size.cy, size.cy);
            EXPECT_FALSE(hardening::InRegion(ask, c.cut.x, c.cut.y));
            EXPECT_TRUE(hardening::InRegion(ask, c.kept.x, c.kept.y));
        } else {
            if (plain.cx == 0)
                plain = size;
            EXPECT_EQ(plain.cx, size.cx);
            EXPECT_EQ(plain.cy, size.cy);
            EXPECT_FALSE(hardening::HasRegion(ask));
            EXPECT_EQ(kDialogColour, harness::Shot(ask).At(5, 5));
        }
        harness::Focus(ask);
        harness::Key("Escape");
        EXPECT_TRUE(harness::WaitFor([&] { return !IsWindow(ask); }, 5000));
        EXPECT_TRUE(hardening::Responsive(run.Window()));
        EXPECT_EQ(-1, harness::FindMessage(run.Log(), "StartSetup lpproc "));
        EXPECT_TRUE(hardening::CloseMain(run));
    }
}

}  // namespace
