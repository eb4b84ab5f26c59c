// What the front end relies on around a run: ExecTask refuses an owner
// without a window, the library can be freed and its file deleted the
// moment the notice arrives, and the progress window shows while a run
// goes on and is gone, class and all, when it ends.
#include "tests/engine/EngineHost.h"
#include "tests/harness/Harness.h"

#include <commctrl.h>
#include <gtest/gtest.h>

namespace enginetest {
namespace {

const char kProgressClass[] = "WorklaneProgress";

std::string Text(HWND hwnd)
{
    char buf[512] = "";
    GetWindowTextA(hwnd, buf, sizeof buf);
    return buf;
}

// A window that belongs to a thread of its own, which counts the notices
// that reach it.
class ForeignWindow {
public:
    ForeignWindow()
    {
        m_ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_thread = CreateThread(nullptr, 0, Main, this, 0, nullptr);
        WaitForSingleObject(m_ready, 5000);
    }
    ~ForeignWindow()
    {
        if (m_hwnd)
            PostMessageA(m_hwnd, WM_CLOSE, 0, 0);
        m_stop = 1;
        WaitForSingleObject(m_thread, 5000);
        CloseHandle(m_thread);
        CloseHandle(m_ready);
    }
    HWND Window() const { return m_hwnd; }
    LONG Notices() const { return m_notices; }

private:
    static DWORD WINAPI Main(void* p)
    {
        auto* self = static_cast<ForeignWindow*>(p);
        self->m_hwnd = CreateWindowExA(0, "STATIC", "foreign", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                       nullptr);
        SetEvent(self->m_ready);
        while (!self->m_stop) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_TASK_DONE)
                    InterlockedIncrement(&self->m_notices);
                else
                    DispatchMessageA(&msg);
            }
        }
        DestroyWindow(self->m_hwnd);
        return 0;
    }

    HANDLE m_ready;
    HANDLE m_thread;
    HWND m_hwnd = nullptr;
    volatile LONG m_stop = 0;
    LONG m_notices = 0;
};

OwnerObject OwnerOf(HWND hwnd)
{
    OwnerObject owner;
    owner.hwnd = hwnd;
    return owner;
}

// An owner object whose slot holds no window of the calling thread starts
// no run: ExecTask says 0, no notice comes, the script's first step never
// happens, and the library holds no reference of its own afterwards.
TEST(WorklaneOwner, OwnerWithoutWindowStartsNothing)
{
    EngineHost host;
    ASSERT_TRUE(host.Load());
    ScratchFolder scratch("ky-engine-owner");
    std::string script = scratch / "owner.xml";
    WriteText(script, "<script product=\"Owner\">\n  <mkdir path=\"ran\"/>\n</script>\n");

    ForeignWindow foreign;
    ASSERT_NE(nullptr, foreign.Window());
    HWND destroyed = CreateWindowExA(0, "STATIC", "gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(destroyed);
    OwnerObject nullSlot = OwnerOf(nullptr);
    OwnerObject bogusSlot = OwnerOf(reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7ff0)));
    OwnerObject destroyedSlot = OwnerOf(destroyed);
    OwnerObject foreignSlot = OwnerOf(foreign.Window());
    struct Case { const char* what; void* owner; };
    const Case cases[] = {
        {"null owner", nullptr},
        {"null window", &nullSlot},
        {"not a window handle", &bogusSlot},
        {"destroyed window", &destroyedSlot},
        {"another thread's window", &foreignSlot},
    };
    for (const Case& c : cases) {
        RunResult r = host.RunWithOwner(script, c.owner, 0, nullptr);
        EXPECT_FALSE(r.started) << c.what;
        host.PumpFor(300, r);
        EXPECT_EQ(0, r.notices) << c.what;
    }
    RunResult late;
    host.PumpFor(500, late);
    EXPECT_EQ(0, late.notices);
    EXPECT_EQ(0, foreign.Notices());
    EXPECT_FALSE(harness::FileExists(scratch / "ran"));
    EXPECT_TRUE(host.Unload());
    EXPECT_TRUE(host.DeleteCopy()) << "error " << GetLastError();
}

// Twenty runs in a row, as a front end does them: notice, FreeLibrary,
// DeleteFileA at once. Then the same with the host freeing its reference
// while the run is still going (the user closing the program): the
// engine's own reference keeps it alive, and the notice is still the last
// thing it does.
TEST(WorklaneUnload, FreedAndDeletedRightAfterEachNotice)
{
    EngineHost host;
    ScratchFolder scratch("ky-engine-unload");
    WriteText(scratch / "payload.bin", std::string(2 << 20, 'p'));
    struct Mode { const char* what; bool freeDuringRun; };
    const Mode modes[] = {{"freed after the notice", false}, {"freed during the run", true}};
    for (const Mode& mode : modes) {
        for (int i = 0; i < 20; ++i) {
            std::string made = "made" + std::to_string(i);
            std::string script = scratch / "loop.xml";
            WriteText(script, "<script product=\"Loop\">\n"
                              "  <copy from=\"payload.bin\" to=\"out.bin\"/>\n"
                              "  <mkdir path=\"" + made + "\"/>\n"
                              "</script>\n");
            harness::RemoveTree(scratch / made);
            ASSERT_TRUE(host.Load()) << mode.what << " run " << i;
            bool freed = false;
            RunResult r = host.Run(script, 20000, [&](HWND) {
                if (mode.freeDuringRun && !freed)
                    freed = host.Unload();
                return true;
            });
            ASSERT_TRUE(r.started) << mode.what << " run " << i;
            ASSERT_EQ(1, r.notices) << mode.what << " run " << i;
            EXPECT_EQ(0u, r.wParam) << mode.what << " run " << i;
            EXPECT_TRUE(IsFolder(scratch / made)) << mode.what << " run " << i;
            EXPECT_EQ(nullptr, host.FindProgressWindow()) << mode.what << " run " << i;
            if (mode.freeDuringRun) {
                EXPECT_TRUE(freed) << "run " << i;
            } else {
                WNDCLASSA wc;
                EXPECT_FALSE(GetClassInfoA(host.Module(), kProgressClass, &wc)) << "run " << i;
                ASSERT_TRUE(host.Unload()) << "run " << i;
            }
            EXPECT_EQ(nullptr, GetModuleHandleA(host.LibraryPath().c_str())) << mode.what << " run " << i;
            ASSERT_TRUE(host.DeleteCopy()) << mode.what << " run " << i << ": error " << GetLastError();
        }
    }
}

// The run copies a few megabytes and then fails, so the progress window
// is seen while the copies go on and is still up, showing the undo it has
// finished, while the message box waits. The box is moved aside for the
// screenshot.
TEST(WorklaneProgress, WindowShowsTheRunAndGoesWithIt)
{
    EngineHost host;
    ASSERT_TRUE(host.Load());
    ScratchFolder scratch("ky-engine-progress");
    WriteText(scratch / "big.bin", std::string(6 << 20, 'b'));
    WriteText(scratch / "locked.bin", "old");
    SetFileAttributesA((scratch / "locked.bin").c_str(), FILE_ATTRIBUTE_READONLY);
    std::string script = scratch / "progress.xml";
    WriteText(script, "<script product=\"Corvalene\">\n"
                      "  <copy from=\"big.bin\" to=\"out\\1.bin\"/>\n"
                      "  <copy from=\"big.bin\" to=\"out\\2.bin\"/>\n"
                      "  <copy from=\"big.bin\" to=\"out\\3.bin\"/>\n"
                      "  <copy from=\"big.bin\" to=\"locked.bin\"/>\n"
                      "</script>\n");

    bool seenBeforeBox = false;
    bool checkedAtBox = false;
    RunResult r = host.Run(script, 30000, [&](HWND box) {
        HWND progress = host.FindProgressWindow();
        if (!box) {
            seenBeforeBox = seenBeforeBox || progress;
            return true;
        }
        checkedAtBox = true;
        EXPECT_NE(nullptr, progress);
        if (!progress)
            return true;
        EXPECT_EQ("Corvalene Setup", Text(progress));
        EXPECT_EQ(GetWindow(progress, GW_OWNER), host.Window());
        std::vector<std::string> lines;
        for (HWND child = GetWindow(progress, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (harness::ClassName(child) == "Static")
                lines.push_back(Text(child));
        }
        EXPECT_EQ(2u, lines.size());
        if (lines.size() == 2) {
            EXPECT_EQ("Undoing the changes", lines[0]);
            EXPECT_EQ("Undoing " + (scratch / "out"), lines[1]);
        }
        HWND bar = FindWindowExA(progress, nullptr, PROGRESS_CLASSA, nullptr);
        EXPECT_NE(nullptr, bar);
        DWORD_PTR pos = 0, high = 0;
        EXPECT_TRUE(SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_BLOCK, 2000, &pos));
        EXPECT_TRUE(SendMessageTimeoutA(bar, PBM_GETRANGE, FALSE, 0, SMTO_BLOCK, 2000, &high));
        EXPECT_NE(0u, high);
        EXPECT_EQ(high, pos) << "the undo is done";

        SetWindowPos(box, nullptr, 0, 600, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RunResult during;
        host.PumpFor(700, during);
        RECT rect, barRect;
        GetWindowRect(progress, &rect);
        GetWindowRect(bar, &barRect);
        harness::Shot shot(rect);
        DeleteFileA((harness::ShotsDir() + "worklane-progress.bmp").c_str());
        shot.Save("worklane-progress.bmp");
        EXPECT_TRUE(harness::FileExists(harness::ShotsDir() + "worklane-progress.bmp"));
        // The whole bar is filled, from its middle to near its right end.
        int y = (barRect.top + barRect.bottom) / 2 - rect.top;
        int middle = barRect.left + (barRect.right - barRect.left) / 2 - rect.left;
        int end = barRect.right - 6 - rect.left;
        EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), shot.At(middle, y));
        EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), shot.At(end, y));
        EXPECT_EQ(GetSysColor(COLOR_BTNFACE), shot.At(rect.right - rect.left - 4, rect.bottom - rect.top - 4));
        return true;
    });
    ASSERT_EQ(1, r.notices);
    EXPECT_NE(0u, r.wParam);
    EXPECT_TRUE(seenBeforeBox);
    EXPECT_TRUE(checkedAtBox);
    ASSERT_EQ(1u, r.boxes.size());
    EXPECT_NE(std::string::npos, r.boxes[0].text.find("<copy> at line 5")) << r.boxes[0].text;
    EXPECT_EQ(nullptr, host.FindProgressWindow());
    WNDCLASSA wc;
    EXPECT_FALSE(GetClassInfoA(host.Module(), kProgressClass, &wc));
    EXPECT_EQ("old", ReadText(scratch / "locked.bin"));
    EXPECT_FALSE(harness::FileExists(scratch / "out"));
    SetFileAttributesA((scratch / "locked.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(host.Unload());
    EXPECT_TRUE(host.DeleteCopy());
}

}  // namespace
}  // namespace enginetest
