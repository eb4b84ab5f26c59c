// Where a dialog goes after its initialisation: centred on its owner's
// rectangle, then pulled inside the work area, the top-left corner winning
// when the dialog is larger than the area.
#include "framework/CDialog.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogPlacement, CentredOnTheOwnerInsideTheWorkArea)
{
    const RECT work = {0, 0, 1024, 738};
    struct Case { RECT owner; int cx; int cy; POINT at; const char* what; };
    const Case cases[] = {
        {{192, 144, 832, 624}, 300, 200, {362, 284}, "centred on the owner"},
        {{192, 144, 832, 624}, 301, 201, {361, 283}, "odd sizes: the halving rounds toward zero"},
        {work, 640, 480, {192, 129}, "no owner: centred in the work area"},
        {{800, 600, 1200, 900}, 300, 200, {724, 538}, "an owner off the bottom right: pulled back in"},
        {{-300, -200, 100, 100}, 300, 200, {0, 0}, "an owner off the top left: pulled back in"},
        {{192, 144, 832, 624}, 1200, 800, {0, 0}, "larger than the area: its top-left corner shows"},
        {{-400, 144, 240, 624}, 300, 200, {0, 284}, "one side only"},
    };
    for (const Case& c : cases) {
        const POINT pt = CenterInArea(c.owner, work, c.cx, c.cy);
        EXPECT_EQ(c.at.x, pt.x) << c.what;
        EXPECT_EQ(c.at.y, pt.y) << c.what;
    }
}

// The work area need not start at the screen's origin (a taskbar on the
// left or at the top).
TEST(DialogPlacement, WorkAreaAwayFromTheOrigin)
{
    const RECT work = {60, 30, 1024, 768};
    const POINT pt = CenterInArea(RECT{0, 0, 100, 100}, work, 300, 200);
    EXPECT_EQ(60, pt.x);
    EXPECT_EQ(30, pt.y);
}

}  // namespace
