// The screen scenes of the skin tests: a backdrop of one colour and a test
// dialog in front of it, at a known position, run on a thread of its own.
#pragma once
#include "tests/skin/SkinTestDialogs.h"
#include "tests/skin/SkinTestIds.h"

#include <memory>
#include <string>

namespace skintest {

// The test skin, 240 x 160: a gradient without pure red, cut out at the
// top-left and bottom-right corners, at the top-right and in a hole; a
// block of near red that stays.
constexpr int kSkinWidth = 240;
constexpr int kSkinHeight = 160;
constexpr RECT kHole = {150, 105, 200, 125};
constexpr RECT kNearRedBlock = {150, 130, 200, 145};
constexpr RECT kTopRightCut = {220, 0, 240, 20};
// A point of the dialog's own surface, on the skin and off the buttons.
constexpr POINT kSurfacePoint = {120, 20};
constexpr COLORREF kBackdropColour = RGB(0, 90, 160);
constexpr RECT kBackdropRect = {60, 60, 560, 400};
Picture TestSkin();

// The face buttons: the first with hot and rest faces, no edge and the own
// cursor; the second with only a hot face and the edge; the third with the
// wide face. All see-through, 84 x 33.
constexpr RECT kFaceRects[3] = {{20, 60, 104, 93}, {110, 60, 194, 93}, {20, 105, 104, 138}};

// The caption buttons on a plain dialog, in the license dialog's fill
// colours; the hot caption colour is set apart so that it shows.
constexpr RECT kCaptionRects[3] = {{10, 10, 90, 36}, {100, 10, 180, 36}, {10, 50, 90, 76}};
constexpr COLORREF kFillHot = RGB(241, 237, 210);
constexpr COLORREF kFillRest = RGB(241, 227, 195);
constexpr COLORREF kTextHot = RGB(0, 0, 160);

template <class Dlg>
class Scene {
public:
    explicit Scene(const DialogSetup& setup)
        : m_dlg(setup, m_probe), m_thread([this] {
              Backdrop backdrop(kBackdropRect, kBackdropColour);
              m_dlg.DoModal();
          })
    {
        m_bShown = WaitShown(m_probe);
    }
    ~Scene() { EndDialogThread(m_probe, m_thread); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool Shown() const { return m_bShown; }
    HWND Window() const { return m_probe.hWnd.load(); }
    HWND Button(int i) const { return m_dlg.m_btn[i].m_hWnd; }
    Dlg& Dialog() { return m_dlg; }
    const DialogProbe& Probe() const { return m_probe; }
    DWORD ThreadId() const { return m_thread.Id(); }
    // The centre of button i in screen coordinates.
    POINT ButtonCentre(int i) const
    {
        RECT r = harness::WindowRect(Button(i));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

private:
    // The pointer goes out of the way before the dialog shows, so that no
    // button starts hot.
    static bool ParkPointer()
    {
        harness::MouseMove(5, 5);
        return true;
    }

    bool m_bParked = ParkPointer();
    DialogProbe m_probe;
    Dlg m_dlg;
    UiThread m_thread;
    bool m_bShown = false;
};

// What the face buttons show.
struct FaceState {
    bool firstHot = false;
    bool firstPressed = false;
    bool secondHot = false;
};

class SkinScene : public Scene<SkinTestDlg> {
public:
    static DialogSetup FaceButtons();
    // The test skin, or the skin file given.
    explicit SkinScene(const DialogSetup& setup, const std::string& skin = std::string());

    // The dialog's window rectangle as it should look.
    Picture Expected(const FaceState& state) const;

private:
    static DialogSetup WithSkin(DialogSetup setup, const std::string& skin);
};

using CaptionScene = Scene<PlainTestDlg>;
// The caption buttons draw in a font without antialiasing, so that the
// caption's pixels are exactly of its colours.
DialogSetup CaptionButtons(HFONT hFont);
HFONT CreateCaptionFont();

}  // namespace skintest
