// The bitmap button on the screen, driven by real pointer input: the look
// of each state, hot tracking, the own cursor and the clicks the dialog
// gets.
#include "tests/skin/SkinScene.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

using namespace skintest;

using Ink = std::set<std::pair<int, int>>;

// The look of one caption button: its edge pixels, its fill, and where the
// pixels of each other colour (the caption) are.
struct ButtonLook {
    Picture px;
    explicit ButtonLook(HWND hBtn) : px(Grab(harness::WindowRect(hBtn))) {}

    Ink InkOf(COLORREF clr) const
    {
        Ink ink;
        for (int y = 1; y < px.height - 1; ++y)
            for (int x = 1; x < px.width - 1; ++x)
                if (px.At(x, y) == clr)
                    ink.insert({x, y});
        return ink;
    }
    // Inner pixels that are neither the fill nor one of the given colours.
    int Others(COLORREF fill, std::initializer_list<COLORREF> inks) const
    {
        int n = 0;
        for (int y = 1; y < px.height - 1; ++y) {
            for (int x = 1; x < px.width - 1; ++x) {
                COLORREF c = px.At(x, y);
                bool known = c == fill;
                for (COLORREF i : inks)
                    known = known || c == i;
                n += !known;
            }
        }
        return n;
    }
    // Top row and left column in a, right column and bottom row in b; the
    // top-right and bottom-left corners in b.
    bool HasEdge(COLORREF a, COLORREF b) const
    {
        const int w = px.width, h = px.height;
        for (int x = 0; x < w - 1; ++x)
            if (px.At(x, 0) != a) return false;
        for (int y = 0; y < h - 1; ++y)
            if (px.At(0, y) != a) return false;
        for (int y = 0; y < h; ++y)
            if (px.At(w - 1, y) != b) return false;
        for (int x = 0; x < w; ++x)
            if (px.At(x, h - 1) != b) return false;
        return true;
    }
    bool BorderIs(COLORREF c) const { return HasEdge(c, c); }
};

Ink Shifted(const Ink& ink, int dx, int dy)
{
    Ink out;
    for (const auto& p : ink)
        out.insert({p.first + dx, p.second + dy});
    return out;
}

// The caption is centred: as far from the left edge as from the right, and
// from the top as from the bottom, within two pixels (the glyphs' ink is
// not quite the measured text box).
void ExpectCentred(const Ink& ink, int w, int h, const char* what)
{
    ASSERT_FALSE(ink.empty()) << what;
    int l = w, t = h, r = 0, b = 0;
    for (const auto& p : ink) {
        l = std::min(l, p.first);
        r = std::max(r, p.first + 1);
        t = std::min(t, p.second);
        b = std::max(b, p.second + 1);
    }
    EXPECT_LE(std::abs(l - (w - r)), 2) << what << ": ink from " << l << " to " << r << " of " << w;
    EXPECT_LE(std::abs(t - (h - b)), 2) << what << ": ink from " << t << " to " << b << " of " << h;
}

struct Font {
    HFONT h = CreateCaptionFont();
    ~Font() { DeleteObject(h); }
};

// Waits until the face buttons look as in state; the last difference
// otherwise.
Diff WaitLook(SkinScene& scene, const FaceState& state, DWORD timeoutMs = 2000)
{
    const Picture want = scene.Expected(state);
    Diff d;
    harness::WaitFor([&] {
        d = Compare(want, harness::Shot(scene.Window()));
        return d.count == 0;
    }, timeoutMs);
    return d;
}

// The license look, state by state: rest, hot (pointer over it), pressed
// (left button held on it) and disabled, with the edge's corner pixels.
TEST(SkinButton, CaptionButtonStates)
{
    Font font;
    CaptionScene scene(CaptionButtons(font.h));
    ASSERT_TRUE(scene.Shown());
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF text = GetSysColor(COLOR_BTNTEXT);

    ButtonLook rest(scene.Button(0));
    EXPECT_TRUE(rest.BorderIs(kFillRest)) << "no edge at rest";
    const Ink restInk = rest.InkOf(text);
    ExpectCentred(restInk, rest.px.width, rest.px.height, "rest caption");
    EXPECT_EQ(0, rest.Others(kFillRest, {text}));

    const POINT centre = scene.ButtonCentre(0);
    harness::MouseMove(centre.x, centre.y);
    ASSERT_TRUE(harness::WaitFor([&] { return CaptureOf(scene.ThreadId()) == scene.Button(0); }, 2000));
    harness::PumpFor(200);
    ButtonLook hot(scene.Button(0));
    harness::Shot(harness::WindowRect(scene.Window())).Save("caption_hot.bmp");
    EXPECT_TRUE(hot.HasEdge(light, dark)) << "raised edge";
    EXPECT_EQ(restInk, hot.InkOf(kTextHot)) << "hot caption in its own colour, same place";
    EXPECT_EQ(0, hot.Others(kFillHot, {kTextHot}));

    harness::MouseDown();
    harness::PumpFor(200);
    ButtonLook pressed(scene.Button(0));
    harness::Shot(harness::WindowRect(scene.Window())).Save("caption_pressed.bmp");
    harness::MouseUp();
    EXPECT_TRUE(pressed.HasEdge(dark, light)) << "sunken edge";
    EXPECT_EQ(Shifted(restInk, 1, 1), pressed.InkOf(kTextHot)) << "caption one pixel right and down";
    EXPECT_EQ(0, pressed.Others(kFillHot, {kTextHot}));
    EXPECT_TRUE(harness::WaitFor([&] { return scene.Probe().clicked[0] == 1; }, 2000));

    // The twin has the same caption and size: its rest caption is where the
    // disabled button draws its shadow text, the highlight one pixel off.
    harness::MouseMove(5, 5);
    ButtonLook twin(scene.Button(1));
    ButtonLook grayed(scene.Button(2));
    EXPECT_TRUE(grayed.BorderIs(kFillRest)) << "a disabled button is not hot: no edge";
    const Ink twinInk = twin.InkOf(text);
    EXPECT_EQ(restInk, twinInk);
    EXPECT_EQ(twinInk, grayed.InkOf(dark)) << "shadow text at the normal place, on top";
    Ink lightOnly;
    for (const auto& p : Shifted(twinInk, 1, 1))
        if (!twinInk.count(p))
            lightOnly.insert(p);
    EXPECT_EQ(lightOnly, grayed.InkOf(light)) << "highlight text one pixel right and down, under it";
    EXPECT_EQ(0, grayed.Others(kFillRest, {dark, light}));
}

// The face buttons on the skin: rest, hot (a face button without an edge
// shows no edge when hot), pressed; the second button, with only a hot
// face and the edge, shows that face in every state.
TEST(SkinButton, FaceButtonsOnTheSkin)
{
    SkinScene scene(SkinScene::FaceButtons());
    ASSERT_TRUE(scene.Shown());
    Diff d = WaitLook(scene, FaceState{});
    EXPECT_EQ(0, d.count) << "rest:" << d.first;

    const POINT first = scene.ButtonCentre(0);
    harness::MouseMove(first.x, first.y);
    FaceState hot;
    hot.firstHot = true;
    d = WaitLook(scene, hot);
    EXPECT_EQ(0, d.count) << "hot:" << d.first;
    harness::Shot(scene.Window()).Save("skin_first_hot.bmp");

    harness::MouseDown();
    FaceState pressed;
    pressed.firstPressed = true;
    d = WaitLook(scene, pressed);
    harness::MouseUp();
    EXPECT_EQ(0, d.count) << "pressed:" << d.first;
    EXPECT_TRUE(harness::WaitFor([&] { return scene.Probe().clicked[0] == 1; }, 2000));

    const POINT second = scene.ButtonCentre(1);
    harness::MouseMove(second.x, second.y);
    harness::MouseMove(second.x + 1, second.y);
    FaceState secondHot;
    secondHot.secondHot = true;
    d = WaitLook(scene, secondHot);
    EXPECT_EQ(0, d.count) << "second hot:" << d.first;
}

// The hot state follows the pointer with the capture: on entry, over to
// the neighbour, and back to rest outside.
TEST(SkinButton, HotTrackingWithCapture)
{
    SkinScene scene(SkinScene::FaceButtons());
    ASSERT_TRUE(scene.Shown());
    const DWORD tid = scene.ThreadId();
    EXPECT_EQ(nullptr, CaptureOf(tid));

    FaceState firstHot;
    firstHot.firstHot = true;
    const POINT first = scene.ButtonCentre(0);
    harness::MouseMove(first.x, first.y);
    EXPECT_TRUE(harness::WaitFor([&] { return CaptureOf(tid) == scene.Button(0); }, 2000)) << "capture on entry";
    Diff d = WaitLook(scene, firstHot);
    EXPECT_EQ(0, d.count) << "hot on entry:" << d.first;

    CURSORINFO ci = {};
    ci.cbSize = sizeof(ci);
    EXPECT_TRUE(GetCursorInfo(&ci));
    EXPECT_EQ(scene.Dialog().m_btn[0].m_hPointer, ci.hCursor) << "the own cursor shows";

    // The first move over the neighbour ends the first button's hot state
    // and releases its capture; the next one makes the neighbour hot.
    const POINT second = scene.ButtonCentre(1);
    harness::MouseMove(second.x, second.y);
    EXPECT_TRUE(harness::WaitFor([&] { return CaptureOf(tid) != scene.Button(0); }, 2000));
    harness::MouseMove(second.x + 1, second.y + 1);
    EXPECT_TRUE(harness::WaitFor([&] { return CaptureOf(tid) == scene.Button(1); }, 2000)) << "passed on";
    FaceState secondHot;
    secondHot.secondHot = true;
    d = WaitLook(scene, secondHot);
    EXPECT_EQ(0, d.count) << "neighbour hot, first at rest:" << d.first;

    POINT surface = ScreenPoint(scene.Window(), kSurfacePoint.x, kSurfacePoint.y);
    harness::MouseMove(surface.x, surface.y);
    EXPECT_TRUE(harness::WaitFor([&] { return CaptureOf(tid) == nullptr; }, 2000)) << "released outside";
    d = WaitLook(scene, FaceState{});
    EXPECT_EQ(0, d.count) << "all at rest:" << d.first;
}

// A move onto a button with the left button already down (pressed on the
// dialog's surface) does not make it hot; releasing there is no click; the
// next move without the button makes it hot.
TEST(SkinButton, NotHotWhenEnteredWithTheButtonHeld)
{
    Font font;
    CaptionScene scene(CaptionButtons(font.h));
    ASSERT_TRUE(scene.Shown());
    const DWORD tid = scene.ThreadId();
    POINT surface = ScreenPoint(scene.Window(), 150, 70);
    harness::MouseMove(surface.x, surface.y);
    harness::MouseDown();
    const POINT centre = scene.ButtonCentre(0);
    harness::MouseMove(centre.x, centre.y);
    harness::MouseMove(centre.x + 1, centre.y);
    harness::PumpFor(300);
    EXPECT_NE(scene.Button(0), CaptureOf(tid));
    EXPECT_TRUE(ButtonLook(scene.Button(0)).BorderIs(kFillRest)) << "drawn at rest";
    harness::MouseUp();
    harness::PumpFor(200);
    EXPECT_EQ(0, scene.Probe().clicked[0]);

    harness::MouseMove(centre.x, centre.y + 1);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    EXPECT_TRUE(harness::WaitFor([&] { return ButtonLook(scene.Button(0)).HasEdge(light, dark); }, 2000))
        << "hot after a move without the button";
}

// With another program's window active, the dialog's thread has no active
// window: a button under the pointer stays at rest and takes no capture,
// and its own cursor still shows.
TEST(SkinButton, NotHotWhileAnotherProgramIsActive)
{
    SkinScene scene(SkinScene::FaceButtons());
    ASSERT_TRUE(scene.Shown());
    const DWORD tid = scene.ThreadId();
    const LRESULT own = reinterpret_cast<LRESULT>(scene.Dialog().m_btn[0].m_hPointer);
    POINT surface = ScreenPoint(scene.Window(), kSurfacePoint.x, kSurfacePoint.y);
    harness::MouseMove(surface.x, surface.y);
    harness::MouseMove(surface.x + 1, surface.y);
    EXPECT_NE(own, SendMessageA(scene.Window(), kQueryCursor, 0, 0)) << "the class cursor over the surface";

    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH - 1);
    std::string peerExe(exe);
    peerExe = peerExe.substr(0, peerExe.find_last_of('\\') + 1) + "skin_peer.exe";
    harness::Process peer;
    ASSERT_TRUE(peer.Start(peerExe, "600 450"));
    HWND hPeer = peer.WaitWindow("SkinPeer", 5000);
    ASSERT_NE(nullptr, hPeer);
    harness::Focus(hPeer);
    ASSERT_TRUE(harness::WaitFor([&] { return ActiveOf(tid) == nullptr; }, 3000)) << "the dialog is in the background";

    const POINT first = scene.ButtonCentre(0);
    harness::MouseMove(first.x, first.y);
    harness::MouseMove(first.x + 1, first.y);
    harness::PumpFor(300);
    EXPECT_EQ(nullptr, CaptureOf(tid));
    Diff d = Compare(scene.Expected(FaceState{}), harness::Shot(scene.Window()));
    EXPECT_EQ(0, d.count) << d.first;
    // The screen's cursor is the active program's; the dialog's thread
    // has set its own.
    EXPECT_EQ(own, SendMessageA(scene.Window(), kQueryCursor, 0, 0)) << "the own cursor is set";
    peer.Kill();
}

// The second click of a double click is one more press: two BN_CLICKED,
// no BN_DOUBLECLICKED.
TEST(SkinButton, DoubleClickIsTwoClicks)
{
    SkinScene scene(SkinScene::FaceButtons());
    ASSERT_TRUE(scene.Shown());
    const POINT first = scene.ButtonCentre(0);
    harness::DoubleClick(first.x, first.y);
    EXPECT_TRUE(harness::WaitFor([&] { return scene.Probe().clicked[0] == 2; }, 2000));
    harness::PumpFor(200);
    EXPECT_EQ(2, scene.Probe().clicked[0]);
    EXPECT_EQ(0, scene.Probe().doubleClicked);
}

// A see-through button keeps the parent pixels it captured at its first
// draw until the system colours change; a fill colour set on a button stays
// as it was.
TEST(SkinButton, SystemColourChangeRecapturesTheParent)
{
    const COLORREF first = RGB(200, 40, 40), second = RGB(40, 160, 40), fill = RGB(12, 34, 56);
    DialogSetup setup = SkinScene::FaceButtons();
    setup.back = first;
    setup.size = SIZE{kSkinWidth, kSkinHeight};
    for (ButtonSetup& b : setup.buttons)
        b.hot = 0;
    setup.buttons[1].seeThrough = false;
    setup.buttons[1].fillRest = fill;
    Scene<PlainTestDlg> scene(setup);
    ASSERT_TRUE(scene.Shown());
    auto centreColour = [&](int i) {
        POINT p = scene.ButtonCentre(i);
        return harness::ScreenPixel(p.x, p.y);
    };
    // The parent paints over its buttons (it does not clip its children)
    // without making them draw again; then the see-through button draws.
    auto paintParent = [&] {
        RedrawWindow(scene.Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_NOCHILDREN);
        harness::PumpFor(200);
        return centreColour(0);
    };
    auto paintButton = [&] {
        RedrawWindow(scene.Button(0), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        harness::PumpFor(200);
        return centreColour(0);
    };
    EXPECT_EQ(first, centreColour(0));
    EXPECT_EQ(fill, centreColour(1));

    scene.Dialog().m_clrBack = second;
    EXPECT_EQ(second, paintParent());
    EXPECT_EQ(first, paintButton()) << "the cache is kept";

    // Wine's button repaints itself on the colour change: the parent's new
    // pixels are on the screen under it before.
    EXPECT_EQ(second, paintParent());
    SendMessageA(scene.Window(), WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(second, paintButton()) << "captured anew";
    EXPECT_EQ(fill, centreColour(1)) << "the fill colour set stays";
}

}  // namespace
