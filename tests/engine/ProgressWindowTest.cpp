// The progress window with a work side of the test's own, in this
// process: the stretches of work it is told about, Cancel on offer only
// while a stretch can be stopped, and Run ending only once its work
// thread has. The work function drives the window while Run keeps it
// answering on the test's thread; what it sees is judged after Run.
#include "engine/ProgressWindow.h"
#include "tests/engine/EngineHost.h"
#include "tests/harness/Harness.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace enginetest {
namespace {

using worklane::ProgressWindow;
using worklane::StepObserver;

class OwnerWindow {
public:
    OwnerWindow()
        : m_hwnd(CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 60, 60, 640, 480, nullptr, nullptr,
                                 nullptr, nullptr))
    {
    }
    ~OwnerWindow() { DestroyWindow(m_hwnd); }
    HWND Get() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

HWND Progress()
{
    return FindWindowA(ProgressWindow::kClassName, nullptr);
}

// Waits on the work thread for the window's timer to have shown what it
// was told.
void LetTheTimerShow()
{
    Sleep(400);
}

std::string UpperLine(HWND progress)
{
    return harness::WindowText(FindWindowExA(progress, nullptr, "Static", nullptr));
}

DWORD_PTR BarPos(HWND progress)
{
    DWORD_PTR pos = 0;
    SendMessageTimeoutA(FindWindowExA(progress, nullptr, PROGRESS_CLASSA, nullptr), PBM_GETPOS, 0, 0, SMTO_BLOCK,
                        2000, &pos);
    return pos;
}

enum class Trigger { Button, Escape, CloseBox };

void Press(Trigger trigger, HWND progress)
{
    RECT r = harness::WindowRect(progress);
    POINT at;
    switch (trigger) {
    case Trigger::Button:
        harness::ClickCenter(GetDlgItem(progress, IDCANCEL));
        break;
    case Trigger::Escape:
        harness::Click(r.left + 20, r.bottom - 16);
        harness::Key("Escape");
        break;
    case Trigger::CloseBox:
        if (FindCloseBox(progress, at))
            harness::Click(at.x, at.y);
        break;
    }
}

// While a stretch cannot be stopped (undoing), Cancel is disabled and
// neither it, Esc nor the close box asks anything; in the next stretch
// that can be stopped each of them asks again. The upper line follows the
// stretch, and the bar starts again at 0 with each.
TEST(ProgressWindow, CancelOnlyWhileTheStretchCanBeStopped)
{
    OwnerWindow owner;
    ProgressWindow window(GetModuleHandleA(nullptr), owner.Get(), "Corvalene");
    struct Case {
        const char* what;
        Trigger trigger;
    };
    const Case cases[] = {{"Cancel", Trigger::Button}, {"Esc", Trigger::Escape}, {"close box", Trigger::CloseBox}};
    struct Seen {
        std::string upperWhileUndoing, upperAfter;
        bool enabledWhileUndoing = true, enabledAfter = false;
        bool askedWhileUndoing = true, askedAfter = false;
        DWORD_PTR barBefore = 0, barAfterPhase = 1;
    };
    Seen seen[3];
    bool ran = window.Run([&](StepObserver& observer) {
        for (size_t i = 0; i < 3; ++i) {
            Seen& s = seen[i];
            HWND progress = Progress();
            observer.Phase("Installing Corvalene", 100, true);
            observer.Advance(50);
            LetTheTimerShow();
            s.barBefore = BarPos(progress);
            observer.Phase("Undoing the changes", 100, false);
            LetTheTimerShow();
            s.barAfterPhase = BarPos(progress);
            s.upperWhileUndoing = UpperLine(progress);
            s.enabledWhileUndoing = IsWindowEnabled(GetDlgItem(progress, IDCANCEL)) != FALSE;
            Press(cases[i].trigger, progress);
            s.askedWhileUndoing = harness::WaitFor([&] { return EngineHost::FindMessageBoxOf(progress) != nullptr; },
                                                   700);
            if (HWND box = EngineHost::FindMessageBoxOf(progress))
                SendMessageA(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
            observer.Phase("Installing Corvalene", 100, true);
            LetTheTimerShow();
            s.upperAfter = UpperLine(progress);
            s.enabledAfter = IsWindowEnabled(GetDlgItem(progress, IDCANCEL)) != FALSE;
            Press(cases[i].trigger, progress);
            s.askedAfter = harness::WaitFor([&] { return EngineHost::FindMessageBoxOf(progress) != nullptr; }, 5000);
            if (HWND box = EngineHost::FindMessageBoxOf(progress))
                SendMessageA(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
            harness::WaitFor([&] { return EngineHost::FindMessageBoxOf(progress) == nullptr; }, 5000);
        }
        return !observer.Cancelled();
    });
    EXPECT_TRUE(ran) << "No was answered every time";
    for (size_t i = 0; i < 3; ++i) {
        const Seen& s = seen[i];
        const char* what = cases[i].what;
        EXPECT_EQ(500u, s.barBefore) << what;
        EXPECT_EQ(0u, s.barAfterPhase) << what;
        EXPECT_EQ("Undoing the changes", s.upperWhileUndoing) << what;
        EXPECT_FALSE(s.enabledWhileUndoing) << what;
        EXPECT_FALSE(s.askedWhileUndoing) << what;
        EXPECT_EQ("Installing Corvalene", s.upperAfter) << what;
        EXPECT_TRUE(s.enabledAfter) << what;
        EXPECT_TRUE(s.askedAfter) << what;
    }
}

// Run returns only once the work's thread has ended, with the work's
// result or its exception; the window is kept up for its shortest
// showing, and a clean run leaves the bar full.
TEST(ProgressWindow, RunEndsWithItsWorkThread)
{
    OwnerWindow owner;
    struct Case {
        const char* what;
        bool result;
        bool throws;
    };
    const Case cases[] = {{"done", true, false}, {"failed", false, false}, {"threw", false, true}};
    for (const Case& c : cases) {
        DWORD start = GetTickCount();
        ProgressWindow window(GetModuleHandleA(nullptr), owner.Get(), "Corvalene");
        HANDLE workThread = nullptr;
        bool result = !c.result;
        bool threw = false;
        try {
            result = window.Run([&](StepObserver& observer) {
                DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &workThread,
                                SYNCHRONIZE, FALSE, 0);
                observer.Phase("Corvalene", 10, true);
                observer.Advance(3);
                Sleep(50);
                if (c.throws)
                    throw std::runtime_error("work failed");
                return c.result;
            });
        } catch (const std::runtime_error&) {
            threw = true;
        }
        DWORD took = GetTickCount() - start;
        EXPECT_EQ(c.throws, threw) << c.what;
        if (!c.throws) {
            EXPECT_EQ(c.result, result) << c.what;
        }
        ASSERT_NE(nullptr, workThread) << c.what;
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(workThread, 0)) << c.what << ": the work thread outlived Run";
        CloseHandle(workThread);
        EXPECT_GE(took, ProgressWindow::kShortestShowMs) << c.what;
        EXPECT_EQ(c.result ? 1000u : 300u, BarPos(Progress())) << c.what;
    }
}

// The work finishes while the user is being asked whether to stop it: the
// question goes by itself as a No and the run ends as done. A helper
// answers Yes after a while if the question stays, so that the test ends
// either way.
TEST(ProgressWindow, StopQuestionGoesWhenTheWorkEnds)
{
    OwnerWindow owner;
    ProgressWindow window(GetModuleHandleA(nullptr), owner.Get(), "Corvalene");
    struct Helper {
        HWND progress = nullptr;
        volatile LONG runEnded = 0;
        volatile LONG answered = 0;
        static DWORD WINAPI Main(void* p)
        {
            auto* self = static_cast<Helper*>(p);
            for (int i = 0; i < 100 && !self->runEnded; ++i)
                Sleep(100);
            if (self->runEnded)
                return 0;
            if (HWND box = EngineHost::FindMessageBoxOf(self->progress)) {
                self->answered = 1;
                SendMessageA(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
            }
            return 0;
        }
    } helper;
    HANDLE helperThread = nullptr;
    bool asked = false;
    bool ran = window.Run([&](StepObserver& observer) {
        observer.Phase("Corvalene", 10, true);
        helper.progress = Progress();
        harness::ClickCenter(GetDlgItem(helper.progress, IDCANCEL));
        asked = harness::WaitFor([&] { return EngineHost::FindMessageBoxOf(helper.progress) != nullptr; }, 5000);
        helperThread = CreateThread(nullptr, 0, Helper::Main, &helper, 0, nullptr);
        return true;
    });
    helper.runEnded = 1;
    bool boxGone = EngineHost::FindMessageBoxOf(Progress()) == nullptr;
    if (helperThread) {
        WaitForSingleObject(helperThread, 15000);
        CloseHandle(helperThread);
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(boxGone);
    EXPECT_EQ(0, helper.answered) << "the question stayed until the helper answered it";
    EXPECT_FALSE(window.Cancelled());
}

}  // namespace
}  // namespace enginetest
