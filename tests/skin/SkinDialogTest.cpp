// The skinned dialog base on the screen: shape, face, size, drag, and the
// skins it refuses.
#include "tests/skin/SkinScene.h"

#include <gtest/gtest.h>

namespace {

using namespace skintest;

// The window takes the skin's size and outline: where the skin is pure red
// the backdrop shows, everywhere else the skin does (the buttons, faces on
// see-through, are checked too), near red included.
TEST(SkinDialog, ShapedAndPaintedBySkin)
{
    SkinScene scene(SkinScene::FaceButtons());
    ASSERT_TRUE(scene.Shown());
    HWND h = scene.Window();
    EXPECT_EQ(kSkinWidth, harness::WindowRect(h).right - harness::WindowRect(h).left);
    EXPECT_EQ(kSkinHeight, harness::WindowRect(h).bottom - harness::WindowRect(h).top);
    EXPECT_TRUE(scene.Dialog().m_bWasSkinned);

    harness::Shot shot(h);
    shot.Save("skin_dialog.bmp");
    Diff d = Compare(scene.Expected(FaceState{}), shot);
    EXPECT_EQ(0, d.count) << d.first;
    EXPECT_EQ(kNearRed, shot.At(kNearRedBlock.left + 5, kNearRedBlock.top + 5));
    EXPECT_EQ(kBackdropColour, shot.At(kHole.left + 5, kHole.top + 5));
    EXPECT_EQ(kBackdropColour, shot.At(1, 1));
}

// Pressing on the dialog's own surface and moving drags the window; the
// grab point stays under the pointer.
TEST(SkinDialog, DragMovesTheWindow)
{
    SkinScene scene(SkinScene::FaceButtons());
    ASSERT_TRUE(scene.Shown());
    HWND h = scene.Window();
    RECT before = harness::WindowRect(h);
    POINT grab = ScreenPoint(h, kSurfacePoint.x, kSurfacePoint.y);
    harness::Drag(grab.x, grab.y, grab.x + 37, grab.y + 23);
    EXPECT_TRUE(harness::WaitFor([&] { return harness::WindowRect(h).left == before.left + 37; }, 2000));
    RECT after = harness::WindowRect(h);
    EXPECT_EQ(before.left + 37, after.left);
    EXPECT_EQ(before.top + 23, after.top);
    EXPECT_EQ(before.right - before.left, after.right - after.left);
    EXPECT_EQ(nullptr, CaptureOf(scene.ThreadId())) << "the drag ends with the button";
}

// Skins that do not take effect leave a plain dialog of the template's
// size and rectangle, which can still be dragged.
TEST(SkinDialog, RefusedSkinsLeaveAPlainDialog)
{
    const std::string good = BmpFileBytes(TestSkin());
    Picture noWidth(1, 1, RGB(1, 2, 3));
    std::string zeroWidth = BmpFileBytes(noWidth);
    zeroWidth.replace(18, 4, std::string(4, '\0'));

    struct Case { const char* what; std::string path; bool pathKept; };
    const Case cases[] = {
        {"missing file", "C:\\kytest\\skin\\missing.bmp", false},
        {"not a bitmap", WriteTestFile("text.bmp", "This is a license text, not a picture.\r\n"), true},
        {"truncated in the pixels", WriteTestFile("cut.bmp", good.substr(0, good.size() / 2)), true},
        {"truncated in the header", WriteTestFile("cuthead.bmp", good.substr(0, 40)), true},
        {"empty file", WriteTestFile("empty.bmp", ""), true},
        {"zero width", WriteTestFile("zerowidth.bmp", zeroWidth), true},
        {"a folder of that name", MakeTestFolder("folder.bmp"), true},
    };
    for (const Case& c : cases) {
        SkinScene scene(SkinScene::FaceButtons(), c.path);
        ASSERT_TRUE(scene.Shown()) << c.what;
        HWND h = scene.Window();
        const SkinTestDlg& dlg = scene.Dialog();
        EXPECT_FALSE(dlg.m_bWasSkinned) << c.what;
        EXPECT_EQ(c.pathKept ? c.path : std::string(), dlg.m_strPathKept) << c.what;
        EXPECT_EQ(dlg.m_sizeBefore.cx, dlg.m_sizeAfter.cx) << c.what;
        EXPECT_EQ(dlg.m_sizeBefore.cy, dlg.m_sizeAfter.cy) << c.what;
        RECT r = harness::WindowRect(h);
        EXPECT_EQ(dlg.m_sizeBefore.cx, r.right - r.left) << c.what;
        HRGN probe = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(ERROR, GetWindowRgn(h, probe)) << c.what << ": no window region";
        DeleteObject(probe);
        EXPECT_EQ(GetSysColor(COLOR_BTNFACE), harness::ScreenPixel(r.left + kSurfacePoint.x, r.top + kSurfacePoint.y))
            << c.what << ": default painting";

        POINT grab = ScreenPoint(h, kSurfacePoint.x, kSurfacePoint.y);
        harness::Drag(grab.x, grab.y, grab.x - 21, grab.y + 17);
        EXPECT_TRUE(harness::WaitFor([&] { return harness::WindowRect(h).left == r.left - 21; }, 2000)) << c.what;
        EXPECT_EQ(r.top + 17, harness::WindowRect(h).top) << c.what;
    }
}

// An outline of more rectangles than a window region may hold under Wine
// (the X server refuses it and the process dies) keeps the window
// rectangular: sized and painted from the skin, red included.
TEST(SkinDialog, TooComplexOutlineStaysRectangular)
{
    const int w = 400, h = 200;   // 200 runs in each of 200 rows: 40,000 rectangles
    Picture stripes(w, h, RGB(40, 80, 120));
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w; x += 2)
            stripes.Set(x, y, kRed);
    SkinScene scene(SkinScene::FaceButtons(), WriteTestFile("stripes.bmp", BmpFileBytes(stripes)));
    ASSERT_TRUE(scene.Shown());
    HWND hWnd = scene.Window();
    EXPECT_TRUE(scene.Dialog().m_bWasSkinned);
    RECT r = harness::WindowRect(hWnd);
    EXPECT_EQ(w, r.right - r.left);
    EXPECT_EQ(h, r.bottom - r.top);
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(ERROR, GetWindowRgn(hWnd, probe));
    DeleteObject(probe);
    EXPECT_EQ(kRed, harness::ScreenPixel(r.left + 301, r.top + 150));
    EXPECT_EQ(RGB(40, 80, 120), harness::ScreenPixel(r.left + 300, r.top + 150));
}

}  // namespace
