// The bitmap button's setters and the routing of its notifications, on
// dialogs that never show: each test runs inside WM_INITDIALOG of a test
// dialog, which then ends before it is shown.
#include "controls/CSkinButton.h"
#include "framework/CDialog.h"
#include "tests/skin/SkinFixtures.h"
#include "tests/skin/SkinProbe.h"
#include "tests/skin/SkinTestIds.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

using skintest::kNearRed;
using skintest::kRed;
using skintest::Picture;
using skintest::ProbeButton;

// Binds two buttons of a template, runs the test body and ends.
class InitDialog : public CDialog {
public:
    // Both IDs must name controls of the template, because DoDataExchange binds each of them. id0
    // ends up as m_btn[0] and id1 as m_btn[1].
    InitDialog(UINT nTemplate, UINT id0, UINT id1, std::function<void(InitDialog&)> body)
        : CDialog(nTemplate, nullptr), m_ids{id0, id1}, m_body(std::move(body)) {}

    ProbeButton m_btn[2];
    // Notifications that got as far as OnCommand, split by code. Tests read them to see what the
    // button passed on to its dialog.
    int m_nClicked = 0;
    int m_nOther = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        for (int i = 0; i < 2; ++i)
            DDX_Control(pDX, static_cast<int>(m_ids[i]), m_btn[i]);
    }
    // The base call comes first because the body works on the buttons' live windows. The body must
    // finish before EndDialog, whose IDOK becomes the DoModal result that RunHidden checks.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_body(*this);
        EndDialog(IDOK);
        return TRUE;
    }
    // The conditional yields the counter itself, so exactly one of the two goes up per
    // notification. Returning true marks it as handled.
    bool OnCommand(UINT, UINT nCode, HWND) override
    {
        ++(nCode == BN_CLICKED ? m_nClicked : m_nOther);
        return true;
    }

private:
    UINT m_ids[2];
    std::function<void(InitDialog&)> m_body;
};

// Runs body inside a modal InitDialog. An ASSERT_ that fails in the body returns only from that
// lambda, so the dialog still ends with IDOK and the failure is reported by gtest.
void RunHidden(UINT nTemplate, UINT id0, UINT id1, std::function<void(InitDialog&)> body)
{
    // Set by the wrapper lambda, so a dialog that ends without reaching the body fails the test
    // instead of passing with nothing checked. The captures by reference hold because DoModal
    // returns before these locals go away.
    bool ran = false;
    InitDialog dlg(nTemplate, id0, id1, [&](InitDialog& d) { ran = true; body(d); });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(ran);
}

// Empty means all five fields are cleared, the key colour and size included, not just the bitmap
// handles.
bool FaceEmpty(const SkinFace& f)
{
    return !f.hImage && !f.cx && !f.cy && !f.hKeyMask && !f.clrKey;
}

// A bitmap handle that no longer names a bitmap.
HBITMAP StaleBitmap()
{
    // The value stays non-null after DeleteObject, which sets it apart from nullptr: SetFaces
    // takes nullptr as "no face" but must report this one as SKB_BADBITMAP.
    HBITMAP h = CreateBitmap(4, 4, 1, 32, nullptr);
    DeleteObject(h);
    return h;
}

// Owner-draw whatever the template's push-button style was.
TEST(SkinButtonSetup, BindingMakesTheButtonOwnerDrawn)
{
    RunHidden(IDD_TEST_SKIN, IDC_TEST_FIRST, IDC_TEST_THIRD, [](InitDialog& d) {
        // The button type is a value in the low bits of the style, not a single flag, so it is
        // masked out and compared as a whole.
        for (ProbeButton& b : d.m_btn)
            EXPECT_EQ(BS_OWNERDRAW, GetWindowLongA(b.m_hWnd, GWL_STYLE) & BS_TYPEMASK);
    });
}

TEST(SkinButtonSetup, FaceColorRoles)
{
    RunHidden(IDD_TEST_CAPTIONS, IDC_TEST_CAPTION, IDC_TEST_TWIN, [](InitDialog& d) {
        ProbeButton& b = d.m_btn[0];
        // Indexed by role: 0 and 2 start as the button face colour, 1 and 3 as the button text
        // colour.
        const COLORREF sys[4] = {GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNTEXT),
                                 GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNTEXT)};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(sys[i], b.m_clrFace[i]) << "initial role " << i;

        // Four different colours, so that a role stored in another role's slot shows up in the
        // loop below.
        const COLORREF mine[4] = {RGB(241, 237, 210), RGB(1, 2, 3), RGB(241, 227, 195), RGB(4, 5, 6)};
        const BYTE roles[] = {SKC_FILL_HOT, SKC_TEXT_HOT, SKC_FILL_REST, SKC_TEXT_REST};
        for (BYTE role : roles)
            EXPECT_EQ(SKB_OK, b.SetFaceColor(role, mine[role], TRUE)) << "role " << int(role);
        // 4 is the first value past the last role; 128 and 255 would turn negative if the role
        // were handled as a signed byte. The loop after this one also proves that a refused role
        // changed no colour.
        for (BYTE bad : {BYTE(4), BYTE(5), BYTE(128), BYTE(255)})
            EXPECT_EQ(SKB_BADROLE, b.SetFaceColor(bad, RGB(9, 9, 9), TRUE)) << "role " << int(bad);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(mine[i], b.m_clrFace[i]) << "role " << i;

        EXPECT_EQ(SKB_OK, b.ResetFaceColors(FALSE));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(sys[i], b.m_clrFace[i]) << "reset role " << i;
    });
}

TEST(SkinButtonSetup, LoadFacesResults)
{
    // A missing rest face costs only that face, while a missing hot face leaves the button with
    // neither; LoadFaces reports SKB_OK in both cases.
    struct Case {
        const char* what;
        UINT hot, rest;
        UINT hotCx, restCx;    // 0: no such face
    };
    const Case cases[] = {
        {"hot and rest", IDB_TEST_HOT, IDB_TEST_REST, 40, 40},
        {"only a hot face", IDB_TEST_HOT, 0, 40, 0},
        {"rest face missing", IDB_TEST_WIDE, IDB_TEST_MISSING, 91, 0},
        {"hot face missing", IDB_TEST_MISSING, IDB_TEST_REST, 0, 0},
        {"only the low 16 bits of an ID", 0x10000u | IDB_TEST_HOT, 0x20000u | IDB_TEST_REST, 40, 40},
    };
    RunHidden(IDD_TEST_SKIN, IDC_TEST_FIRST, IDC_TEST_SECOND, [&cases](InitDialog& d) {
        ProbeButton& b = d.m_btn[0];
        // The cases share one button, so each also checks that the faces of the case before are
        // replaced: "hot face missing" must clear the 91-pixel hot face left by "rest face
        // missing".
        for (const Case& c : cases) {
            EXPECT_EQ(SKB_OK, b.LoadFaces(c.hot, kRed, c.rest, kNearRed)) << c.what;
            struct Face { const SkinFace& face; UINT cx; COLORREF key; const char* name; };
            // The two faces get different keys, so a key stored with the wrong face is noticed.
            for (const Face& f : {Face{b.m_faceHot, c.hotCx, kRed, "hot"}, Face{b.m_faceRest, c.restCx, kNearRed, "rest"}}) {
                if (!f.cx) {
                    EXPECT_TRUE(FaceEmpty(f.face)) << c.what << ": " << f.name;
                    continue;
                }
                EXPECT_TRUE(f.face.hImage && f.face.hKeyMask) << c.what << ": " << f.name;
                EXPECT_EQ(f.cx, f.face.cx) << c.what << ": " << f.name;
                EXPECT_EQ(24u, f.face.cy) << c.what << ": " << f.name;
                EXPECT_EQ(f.key, f.face.clrKey) << c.what << ": " << f.name;
            }
        }
    });
}

// A face whose size cannot be read leaves the button without any face, and
// a face already stored in the same call goes with it.
TEST(SkinButtonSetup, SetFacesFailureReleasesBothFaces)
{
    RunHidden(IDD_TEST_SKIN, IDC_TEST_FIRST, IDC_TEST_SECOND, [](InitDialog& d) {
        ProbeButton& b = d.m_btn[0];
        HDC screen = GetDC(nullptr);

        // Starts from two loaded faces, so the failing call below has to drop the old ones as well
        // as the new hot face.
        ASSERT_EQ(SKB_OK, b.LoadFaces(IDB_TEST_HOT, kRed, IDB_TEST_REST, kRed));
        // A good hot face with a bad rest face: the hot one is already stored when the rest one
        // fails, so the button owns it and deletes it. GetObjectType gives 0 for a deleted handle.
        HBITMAP hHot = CreateCompatibleBitmap(screen, 8, 8);
        EXPECT_EQ(SKB_BADBITMAP, b.SetFaces(hHot, kRed, StaleBitmap(), kRed));
        EXPECT_TRUE(FaceEmpty(b.m_faceHot));
        EXPECT_TRUE(FaceEmpty(b.m_faceRest));
        EXPECT_EQ(0u, GetObjectType(hHot)) << "the stored hot face is deleted";

        // The other way round, the call fails at the hot face and never takes hRest, so the test
        // has to delete it.
        HBITMAP hRest = CreateCompatibleBitmap(screen, 8, 8);
        EXPECT_EQ(SKB_BADBITMAP, b.SetFaces(StaleBitmap(), kRed, hRest, kRed));
        EXPECT_TRUE(FaceEmpty(b.m_faceHot));
        EXPECT_TRUE(FaceEmpty(b.m_faceRest));
        EXPECT_EQ(static_cast<DWORD>(OBJ_BITMAP), GetObjectType(hRest)) << "a face never stored stays the caller's";
        DeleteObject(hRest);

        // No hot face is not an error, but the rest face is then not taken over either: hAlone
        // remains the test's to delete.
        HBITMAP hAlone = CreateCompatibleBitmap(screen, 8, 8);
        EXPECT_EQ(SKB_OK, b.SetFaces(nullptr, kRed, hAlone, kRed));
        EXPECT_TRUE(FaceEmpty(b.m_faceHot));
        EXPECT_TRUE(FaceEmpty(b.m_faceRest)) << "a rest face needs a hot face";
        DeleteObject(hAlone);
        ReleaseDC(nullptr, screen);
    });
}

// mask = 1 exactly where the face had its key colour, and those face pixels
// are black afterwards; every other pixel stays as it was.
TEST(SkinButtonSetup, KeyMaskAndBlackenedFace)
{
    // keyed is the number of pixels in the key colour. For the red frames that is the 40 x 24 face
    // less its 34 x 20 inside: 960 - 680 = 280.
    struct Case { const char* what; UINT id; COLORREF key; int keyed; };
    const Case cases[] = {
        {"red frame of the hot face", IDB_TEST_HOT, kRed, 40 * 24 - 34 * 20},
        {"red frame of the rest face", IDB_TEST_REST, kRed, 40 * 24 - 34 * 20},
        {"near red is a key of its own", IDB_TEST_HOT, kNearRed, 1},
        {"a key the face does not use", IDB_TEST_WIDE, kRed, 0},
    };
    RunHidden(IDD_TEST_SKIN, IDC_TEST_FIRST, IDC_TEST_SECOND, [&cases](InitDialog& d) {
        ProbeButton& b = d.m_btn[0];
        for (const Case& c : cases) {
            // Each bitmap is loaded as the hot face, even the rest one, since a face without a hot
            // face beside it would not be kept.
            ASSERT_EQ(SKB_OK, b.LoadFaces(c.id, c.key, 0, c.key)) << c.what;
            // Read afresh from the resource, because the stored face has its key pixels blackened
            // and can no longer tell where they were.
            const Picture original = skintest::ReadResourceBitmap(c.id);
            const Picture face = skintest::ReadBitmap(b.m_faceHot.hImage);
            const Picture mask = skintest::ReadBitmap(b.m_faceHot.hKeyMask);
            ASSERT_EQ(original.width, face.width) << c.what;
            ASSERT_EQ(original.width, mask.width) << c.what;
            int keyed = 0, wrong = 0;
            for (int y = 0; y < original.height; ++y) {
                for (int x = 0; x < original.width; ++x) {
                    // The match is exact: with kNearRed as key the red frame must stay untouched
                    // and a single pixel is masked.
                    const bool key = original.At(x, y) == c.key;
                    keyed += key;
                    const COLORREF wantFace = key ? RGB(0, 0, 0) : original.At(x, y);
                    const COLORREF wantMask = key ? RGB(255, 255, 255) : RGB(0, 0, 0);
                    if (face.At(x, y) != wantFace || mask.At(x, y) != wantMask) {
                        // Reports the first three wrong pixels in detail; the rest are only
                        // counted, so a broken mask does not flood the output.
                        if (++wrong <= 3)
                            ADD_FAILURE() << c.what << ": pixel " << x << "," << y << " face " << std::hex
                                          << face.At(x, y) << " mask " << mask.At(x, y);
                    }
                }
            }
            EXPECT_EQ(c.keyed, keyed) << c.what;
            EXPECT_EQ(0, wrong) << c.what;
        }
        // Guards the near-red case above, whose expected count of 1 rests on this pixel.
        EXPECT_EQ(kNearRed, skintest::ReadResourceBitmap(IDB_TEST_HOT).At(20, 12)) << "the fixture has its near-red pixel";
    });
}

TEST(SkinButtonSetup, PointerLoadAndRelease)
{
    RunHidden(IDD_TEST_SKIN, IDC_TEST_FIRST, IDC_TEST_SECOND, [](InitDialog& d) {
        ProbeButton& b = d.m_btn[0];
        // ID 0 means no pointer and counts as success, unlike an ID that cannot be loaded.
        EXPECT_TRUE(b.SetPointer(0));
        EXPECT_EQ(nullptr, b.m_hPointer);

        EXPECT_TRUE(b.SetPointer(IDC_TEST_POINTER));
        HCURSOR first = b.m_hPointer;
        ASSERT_NE(nullptr, first);
        ICONINFO ii;
        // GetIconInfo creates a copy of the mask bitmap that the caller must delete. The hotspot
        // 5,1 shows that the cursor came from the test resource.
        ASSERT_TRUE(GetIconInfo(first, &ii));
        DeleteObject(ii.hbmMask);
        EXPECT_EQ(5u, ii.xHotspot);
        EXPECT_EQ(1u, ii.yHotspot);

        // Loading the same ID again must replace the cursor and destroy the old one, which
        // GetIconInfo then refuses.
        EXPECT_TRUE(b.SetPointer(IDC_TEST_POINTER));
        EXPECT_NE(nullptr, b.m_hPointer);
        EXPECT_FALSE(GetIconInfo(first, &ii)) << "the first cursor is destroyed";

        HCURSOR second = b.m_hPointer;
        // A failed load does not keep the previous pointer: it is destroyed and the member becomes
        // null.
        EXPECT_FALSE(b.SetPointer(IDC_TEST_MISSING));
        EXPECT_EQ(nullptr, b.m_hPointer);
        EXPECT_FALSE(GetIconInfo(second, &ii));

        EXPECT_TRUE(b.SetPointer(0x10000u | IDC_TEST_POINTER)) << "only the low 16 bits of the ID";
    });
}

// Draws the button once through its dialog, as the system would ask for it,
// into a memory context.
void DrawThroughDialog(InitDialog& d, ProbeButton& b)
{
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // The same size as rcItem below, so the whole item lands inside the bitmap.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 84, 33);
    HGDIOBJ old = SelectObject(mem, bmp);
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(b.m_hWnd));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.hwndItem = b.m_hWnd;
    dis.hDC = mem;
    dis.rcItem = RECT{0, 0, 84, 33};
    EXPECT_EQ(TRUE, d.SendMessage(WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis)));
    // The bitmap has to leave the context before it is deleted, as GDI does not delete a bitmap
    // that is still selected.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

// The captured parent pixels are dropped by SetSeeThrough, also without a
// repaint, and by a change of the system colours told to the dialog.
TEST(SkinButtonSetup, SeeThroughCacheDropped)
{
    RunHidden(IDD_TEST_SKIN, IDC_TEST_FIRST, IDC_TEST_SECOND, [](InitDialog& d) {
        ProbeButton& b = d.m_btn[0];
        // The argument is not an on/off switch: 0 asks for no repaint, and see-through mode is
        // turned on all the same. The parent is not captured until the first draw.
        b.SetSeeThrough(0);
        EXPECT_TRUE(b.m_bSeeThrough);
        EXPECT_EQ(nullptr, b.m_dcUnder);
        DrawThroughDialog(d, b);
        EXPECT_NE(nullptr, b.m_dcUnder) << "the draw captured the parent";
        b.SetSeeThrough(0);
        EXPECT_EQ(nullptr, b.m_dcUnder);

        DrawThroughDialog(d, b);
        ASSERT_NE(nullptr, b.m_dcUnder);
        // Sent to the dialog, not the button, so this also checks that the dialog passes it on.
        // Only the captured pixels go; the mode stays on.
        d.SendMessage(WM_SYSCOLORCHANGE);
        EXPECT_EQ(nullptr, b.m_dcUnder);
        EXPECT_TRUE(b.m_bSeeThrough);
    });
}

// Reflected to the button first: the colour query is answered there with
// the hollow brush, colours untouched; BN_CLICKED goes on to the dialog.
TEST(SkinButtonSetup, ReflectedNotifications)
{
    RunHidden(IDD_TEST_SKIN, IDC_TEST_FIRST, IDC_TEST_SECOND, [](InitDialog& d) {
        HWND hBtn = d.m_btn[0].m_hWnd;
        HDC hdc = GetDC(hBtn);
        // Unusual colours set beforehand, so that a handler which sets its own text or background
        // colour is caught.
        SetTextColor(hdc, RGB(1, 2, 3));
        SetBkColor(hdc, RGB(4, 5, 6));
        LRESULT brush = d.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hBtn));
        EXPECT_EQ(reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)), brush);
        EXPECT_EQ(RGB(1, 2, 3), GetTextColor(hdc));
        EXPECT_EQ(RGB(4, 5, 6), GetBkColor(hdc));
        ReleaseDC(hBtn, hdc);

        // A non-null lParam marks the message as coming from a control. The button sees it first,
        // yet the dialog must count it exactly once and as a click.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TEST_FIRST, BN_CLICKED), reinterpret_cast<LPARAM>(hBtn));
        EXPECT_EQ(1, d.m_nClicked);
        EXPECT_EQ(0, d.m_nOther);
    });
}

}  // namespace
