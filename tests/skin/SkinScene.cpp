/*
 * Builds the skin and button settings for the screen tests and composes in memory the picture the
 * face-button dialog should show. The same TestSkin pixels serve both sides: they are written to a
 * file for the dialog to load, and Expected() starts from them. Expected() then lays backdrop,
 * skin, edge and faces over one another, so it holds only for the FaceButtons() setup on the test
 * skin. The caption scene gets just its settings and font here.
 */
#include "tests/skin/SkinScene.h"

namespace skintest {

Picture TestSkin()
{
    Picture skin(kSkinWidth, kSkinHeight, 0);
    for (int y = 0; y < kSkinHeight; ++y) {
        for (int x = 0; x < kSkinWidth; ++x) {
            // Cuts two mirrored triangles: in the top row x = 0 to 23 are red, and one pixel fewer
            // in each row below.
            const bool cut = x + y < 24 || (kSkinWidth - 1 - x) + (kSkinHeight - 1 - y) < 24;
            // Blue never 0: the gradient has no pure red of its own.
            skin.Set(x, y, cut ? kRed : RGB((x * 3) & 0xFF, (y * 5) & 0xFF, 60 + (x + y) % 100));
        }
    }
    skin.Fill(kHole, kRed);
    skin.Fill(kTopRightCut, kRed);
    skin.Fill(kNearRedBlock, kNearRed);
    return skin;
}

DialogSetup SkinScene::FaceButtons()
{
    DialogSetup s;
    s.nTemplate = IDD_TEST_SKIN;
    s.ids[0] = IDC_TEST_FIRST;
    s.ids[1] = IDC_TEST_SECOND;
    s.ids[2] = IDC_TEST_THIRD;
    // A 0 means no rest face. Expected() draws those buttons with their hot bitmap in every state,
    // so the two must change together.
    const UINT hot[3] = {IDB_TEST_HOT, IDB_TEST_HOT, IDB_TEST_WIDE};
    const UINT rest[3] = {IDB_TEST_REST, 0, 0};
    for (int i = 0; i < 3; ++i) {
        ButtonSetup& b = s.buttons[i];
        b.rect = kFaceRects[i];
        b.hot = hot[i];
        b.rest = rest[i];
        b.seeThrough = true;
        b.edge = i == 1;
    }
    s.buttons[0].pointer = IDC_TEST_POINTER;
    return s;
}

DialogSetup SkinScene::WithSkin(DialogSetup setup, const std::string& skin)
{
    setup.skin = skin.empty() ? WriteTestFile("skin.bmp", BmpFileBytes(TestSkin())) : skin;
    return setup;
}

// The skin file must exist before the base constructor starts the dialog's thread, so WithSkin
// runs while its argument is built. It is static because no object exists yet.
SkinScene::SkinScene(const DialogSetup& setup, const std::string& skin)
    : Scene<SkinTestDlg>(WithSkin(setup, skin))
{
}

namespace {

// A face drawn at (left, top) of a button at rect, clipped to it; its red
// pixels are not drawn.
void DrawFace(Picture& out, const RECT& rect, const Picture& face, int left, int top)
{
    // With left = -3, a 91-wide face in an 84-wide button loses columns 0 to 2 and 87 to 90.
    for (int fy = 0; fy < face.height; ++fy) {
        for (int fx = 0; fx < face.width; ++fx) {
            const int x = rect.left + left + fx, y = rect.top + top + fy;
            if (x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom && face.At(fx, fy) != kRed)
                out.Set(x, y, face.At(fx, fy));
        }
    }
}

void DrawRaisedEdge(Picture& out, const RECT& r)
{
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
    for (int x = r.left; x < r.right; ++x) {
        out.Set(x, r.top, x < r.right - 1 ? light : dark);
        out.Set(x, r.bottom - 1, dark);
    }
    for (int y = r.top; y < r.bottom; ++y) {
        // This pass rewrites the corners, so the bottom-left pixel needs the condition to stay
        // dark.
        out.Set(r.left, y, y < r.bottom - 1 ? light : dark);
        out.Set(r.right - 1, y, dark);
    }
}

}  // namespace

// Faces 40 x 24 in 84 x 33 buttons start at (22, 4), pressed at (23, 5);
// the 91-pixel face starts 3 pixels left of its button. Behind the faces
// the buttons show the skin they captured.
Picture SkinScene::Expected(const FaceState& state) const
{
    const Picture skin = TestSkin();
    Picture out = skin;
    for (COLORREF& c : out.px) {
        if (c == kRed)
            c = kBackdropColour;
    }
    // A button laid over a cut shows the skin's red, not the backdrop; the present rectangles
    // touch no cut.
    for (const RECT& r : kFaceRects) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                out.Set(x, y, skin.At(x, y));
    }
    const Picture hot = ReadResourceBitmap(IDB_TEST_HOT);
    const Picture rest = ReadResourceBitmap(IDB_TEST_REST);
    const Picture wide = ReadResourceBitmap(IDB_TEST_WIDE);
    // Pressed wins over hot and always uses the hot face.
    if (state.firstPressed)
        DrawFace(out, kFaceRects[0], hot, 23, 5);
    else
        DrawFace(out, kFaceRects[0], state.firstHot ? hot : rest, 22, 4);
    if (state.secondHot)
        DrawRaisedEdge(out, kFaceRects[1]);
    DrawFace(out, kFaceRects[1], hot, 22, 4);
    DrawFace(out, kFaceRects[2], wide, -3, 4);
    return out;
}

HFONT CreateCaptionFont()
{
    // The negative height asks for 11-pixel characters, not an 11-pixel line cell. The caller owns
    // the font and has to delete it.
    return CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, "Tahoma");
}

DialogSetup CaptionButtons(HFONT hFont)
{
    DialogSetup s;
    s.nTemplate = IDD_TEST_CAPTIONS;
    s.ids[0] = IDC_TEST_CAPTION;
    s.ids[1] = IDC_TEST_TWIN;
    s.ids[2] = IDC_TEST_GRAYED;
    s.size = SIZE{202, 92};
    for (int i = 0; i < 3; ++i) {
        ButtonSetup& b = s.buttons[i];
        b.rect = kCaptionRects[i];
        b.fillHot = kFillHot;
        b.fillRest = kFillRest;
        b.textHot = kTextHot;
        b.font = hFont;
    }
    return s;
}

}  // namespace skintest
