// The progress window while a run works: Cancel, Esc and the close box
// ask before anything stops, No lets the run go on and Yes stops it; a
// file another program holds open is asked about with Retry and Cancel;
// and the window answers and its bar moves all through a long copy.
#include "tests/engine/EngineHost.h"
#include "tests/harness/Harness.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace enginetest {
namespace {

constexpr int kTreeFiles = 200;
constexpr int kCopies = 60;  // of the tree: 12,000 files, several seconds under Wine

class ProgressRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, host.Window());
        ASSERT_TRUE(host.Load()) << host.LibraryPath();
    }
    void TearDown() override
    {
        EXPECT_TRUE(host.Unload());
        EXPECT_TRUE(host.DeleteCopy()) << "error " << GetLastError();
    }

    // A script that copies a tree of small files kCopies times, to out\0
    // and on, long enough to be stopped halfway.
    std::string LongCopyScript()
    {
        for (int i = 0; i < kTreeFiles; ++i)
            WriteText(scratch / ("tree\\" + std::to_string(i % 10) + "\\f" + std::to_string(i) + ".dat"),
                      std::string(1024, static_cast<char>('a' + i % 26)));
        std::string body = "<script product=\"Corvalene\">\n";
        for (int i = 0; i < kCopies; ++i)
            body += "  <copy from=\"tree\" to=\"out\\" + std::to_string(i) + "\"/>\n";
        body += "</script>\n";
        std::string path = scratch / "long.xml";
        WriteText(path, body);
        return path;
    }

    int CopiesMade() { return IsFolder(scratch / "out") ? static_cast<int>(FolderNames(scratch / "out").size()) : 0; }

    EngineHost host;
    ScratchFolder scratch{"ky-engine-cancel"};
};

HWND CancelButton(HWND progress)
{
    return GetDlgItem(progress, IDCANCEL);
}

// FrontEnd: the front end's Close, through the engine's AskStopTask.
enum class Trigger { Button, Escape, CloseBox, FrontEnd };

template <typename Pfn>
Pfn Export(HMODULE module, const char* name)
{
    return reinterpret_cast<Pfn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The same request as a message, for when real input was lost: Wine
// without a window manager can raise the host over its progress window
// after a run, where the clicks of the next one land on the host.
void Request(Trigger trigger, HWND progress)
{
    switch (trigger) {
    case Trigger::Button:
        PostMessageA(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(CancelButton(progress)));
        break;
    case Trigger::Escape:
        PostMessageA(progress, WM_KEYDOWN, VK_ESCAPE, 0);
        break;
    case Trigger::CloseBox:
        PostMessageA(progress, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case Trigger::FrontEnd:
        break;
    }
}

void Press(Trigger trigger, HWND progress)
{
    switch (trigger) {
    case Trigger::Button:
        harness::ClickCenter(CancelButton(progress));
        break;
    case Trigger::Escape:
        // A click on an empty spot below the bar makes the window the
        // active one, as a user would; the key then goes to it.
        harness::Click(harness::WindowRect(progress).left + 20, harness::WindowRect(progress).bottom - 16);
        harness::Key("Escape");
        break;
    case Trigger::CloseBox: {
        POINT at;
        if (FindCloseBox(progress, at))
            harness::Click(at.x, at.y);
        break;
    }
    case Trigger::FrontEnd:
        break;
    }
}

// Each way of asking to stop brings up the same question, owned by the
// progress window, while the run goes on. No lets the run finish every
// copy; Yes ends it with the cancelled notice, no failure message and the
// later copies never made.
TEST_F(ProgressRun, CancelAsksAndOnlyYesStops)
{
    std::string script = LongCopyScript();
    struct Case {
        const char* what;
        Trigger trigger;
        int answer;
    };
    const Case cases[] = {
        {"close box, then Yes", Trigger::CloseBox, IDYES},
        {"Cancel, then No", Trigger::Button, IDNO},
        {"Cancel, then Yes", Trigger::Button, IDYES},
        {"Esc, then Yes", Trigger::Escape, IDYES},
        {"the front end's request, then No", Trigger::FrontEnd, IDNO},
        {"the front end's request, then Yes", Trigger::FrontEnd, IDYES},
    };
    auto askStop = Export<PFN_ASKSTOPTASK>(host.Module(), kAskStopTaskExport);
    auto waitEnd = Export<PFN_WAITTASKEND>(host.Module(), kWaitTaskEndExport);
    ASSERT_NE(nullptr, askStop);
    ASSERT_NE(nullptr, waitEnd);
    EXPECT_EQ(0, askStop()) << "no run: nothing to ask";
    EXPECT_EQ(1, waitEnd(0)) << "no run: nothing works";
    for (const Case& c : cases) {
        harness::RemoveTree(scratch / "out");
        int presses = 0;
        DWORD pressedAt = 0;
        bool answered = false;
        bool runningWhenAsked = false;
        bool askTook = true;
        bool workSeen = false;
        MessageBoxSeen question;
        RunResult r = host.Run(script, 120000, [&](HWND) {
            HWND progress = host.FindProgressWindow();
            if (!progress)
                return true;
            HWND box = EngineHost::FindMessageBoxOf(progress);
            // Let the run get under way first. A press that brought no
            // question within two seconds is made again as a message, up
            // to twice.
            if (!box && !answered && presses < 3 &&
                (presses == 0 ? CopiesMade() >= 2 : GetTickCount() - pressedAt > 2000)) {
                EXPECT_TRUE(IsWindowEnabled(CancelButton(progress))) << c.what;
                workSeen = waitEnd(0) == 0;
                if (c.trigger == Trigger::FrontEnd)
                    askTook = askStop() == 1 && askTook;
                else if (presses == 0)
                    Press(c.trigger, progress);
                else if (c.trigger == Trigger::CloseBox) {
                    // A press on the close box whose button-up Wine handled
                    // before the caption button's tracking took the mouse
                    // leaves that tracking waiting for an up that never
                    // comes, and the window answers nothing else meanwhile:
                    // a second real press ends it.
                    Press(c.trigger, progress);
                    Request(c.trigger, progress);
                } else {
                    Request(c.trigger, progress);
                }
                ++presses;
                pressedAt = GetTickCount();
                return true;
            }
            if (box && !answered) {
                question.caption = harness::WindowText(box);
                question.text = harness::MessageBoxText(box);
                runningWhenAsked = CopiesMade() < kCopies;
                EXPECT_NE(nullptr, GetDlgItem(box, IDYES)) << c.what;
                SendMessageA(GetDlgItem(box, c.answer), BM_CLICK, 0, 0);
                answered = true;
            }
            return true;
        });
        ASSERT_TRUE(r.started) << c.what;
        ASSERT_EQ(1, r.notices) << c.what;
        ASSERT_TRUE(answered) << c.what << ": no question came";
        EXPECT_TRUE(askTook) << c.what << ": AskStopTask said no run works";
        EXPECT_TRUE(workSeen) << c.what << ": WaitTaskEnd said the run had ended";
        EXPECT_EQ(1, waitEnd(10000)) << c.what << ": the worker did not end after its notice";
        EXPECT_EQ(0, askStop()) << c.what << ": the run is over";
        EXPECT_TRUE(runningWhenAsked) << c.what;
        EXPECT_EQ("Corvalene Setup", question.caption) << c.what;
        EXPECT_NE(std::string::npos, question.text.find("stop")) << c.what << "\n" << question.text;
        EXPECT_NE(std::string::npos, question.text.find("undone")) << c.what << "\n" << question.text;
        EXPECT_TRUE(r.boxes.empty()) << c.what << ": " << (r.boxes.empty() ? "" : r.boxes[0].text);
        if (c.answer == IDNO) {
            EXPECT_EQ(kTaskDone, r.wParam) << c.what;
            EXPECT_EQ(kCopies, CopiesMade()) << c.what;
            EXPECT_EQ(static_cast<size_t>(kTreeFiles + 10), Listing(scratch / ("out\\" + std::to_string(kCopies - 1))).size())
                << c.what << ": every file and its ten folders";
        } else {
            EXPECT_EQ(kTaskCancelled, r.wParam) << c.what;
            EXPECT_LT(CopiesMade(), kCopies) << c.what;
        }
        EXPECT_EQ(nullptr, host.FindProgressWindow()) << c.what;
        // The next case's window must come up above the host, not under it.
        ASSERT_TRUE(host.WaitUntilActive(5000)) << c.what << ": the host did not get the activation back";
    }
}

// A file held open by another program: the run asks, naming the file,
// with Retry and Cancel, from the progress window. Retry once the file is
// free finishes the run; Cancel ends it as failed, with the later steps
// not done.
TEST_F(ProgressRun, FileInUseAsksRetryOrCancel)
{
    struct Case {
        const char* what;
        const char* step;
        int answer;
    };
    const Case cases[] = {
        {"copy onto it, Retry", "<copy from=\"new.txt\" to=\"held.txt\"/>", IDRETRY},
        {"copy onto it, Cancel", "<copy from=\"new.txt\" to=\"held.txt\"/>", IDCANCEL},
    };
    const std::string held = scratch / "held.txt";
    for (const Case& c : cases) {
        harness::RemoveTree(scratch / "after");
        WriteText(scratch / "new.txt", "new");
        WriteText(held, "old");
        std::string script = scratch / "held.xml";
        WriteText(script, std::string("<script product=\"Corvalene\">\n  ") + c.step +
                              "\n  <mkdir path=\"after\"/>\n</script>\n");
        HANDLE lock = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, lock) << c.what;
        MessageBoxSeen question;
        bool hadRetry = false;
        RunResult r = host.Run(script, 30000, [&](HWND) {
            HWND box = EngineHost::FindMessageBoxOf(host.FindProgressWindow());
            if (box && question.text.empty()) {
                question.caption = harness::WindowText(box);
                question.text = harness::MessageBoxText(box);
                hadRetry = GetDlgItem(box, IDRETRY) != nullptr;
                if (lock != INVALID_HANDLE_VALUE) {
                    CloseHandle(lock);
                    lock = INVALID_HANDLE_VALUE;
                }
                SendMessageA(GetDlgItem(box, c.answer), BM_CLICK, 0, 0);
            }
            return true;
        });
        if (lock != INVALID_HANDLE_VALUE)
            CloseHandle(lock);
        ASSERT_EQ(1, r.notices) << c.what;
        EXPECT_EQ("Corvalene Setup", question.caption) << c.what;
        EXPECT_NE(std::string::npos, question.text.find(held)) << c.what << "\n" << question.text;
        EXPECT_NE(std::string::npos, question.text.find("Close that program")) << c.what << "\n" << question.text;
        EXPECT_TRUE(hadRetry) << c.what;
        if (c.answer == IDRETRY) {
            EXPECT_EQ(kTaskDone, r.wParam) << c.what;
            EXPECT_TRUE(IsFolder(scratch / "after")) << c.what;
        } else {
            EXPECT_NE(kTaskDone, r.wParam) << c.what;
            EXPECT_EQ("old", ReadText(held)) << c.what;
            EXPECT_FALSE(harness::FileExists(scratch / "after")) << c.what;
        }
    }
    EXPECT_EQ("new", ReadText(scratch / "new.txt"));
}

// All through a long copy the window answers a WM_NULL sent with a
// timeout and its bar moves; the longest answer is recorded, not judged
// (the benchmark prints it).
TEST_F(ProgressRun, WindowAnswersAndBarMovesDuringALongCopy)
{
    std::string script = LongCopyScript();
    std::set<DWORD_PTR> positions;
    int probes = 0, unanswered = 0;
    double longestMs = 0;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    RunResult r = host.Run(script, 120000, [&](HWND) {
        HWND progress = host.FindProgressWindow();
        HWND bar = progress ? FindWindowExA(progress, nullptr, PROGRESS_CLASSA, nullptr) : nullptr;
        if (!bar)
            return true;
        LARGE_INTEGER before, after;
        QueryPerformanceCounter(&before);
        DWORD_PTR answer = 0;
        ++probes;
        // A window that went away while it was asked (the run ending) has
        // not failed to answer.
        if (!SendMessageTimeoutA(progress, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer) && IsWindow(progress))
            ++unanswered;
        QueryPerformanceCounter(&after);
        longestMs = std::max(longestMs, 1000.0 * (after.QuadPart - before.QuadPart) / frequency.QuadPart);
        DWORD_PTR pos = 0;
        if (SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_NORMAL, 5000, &pos))
            positions.insert(pos);
        return true;
    });
    ASSERT_EQ(1, r.notices);
    EXPECT_EQ(kTaskDone, r.wParam);
    EXPECT_GT(probes, 20);
    EXPECT_EQ(0, unanswered);
    EXPECT_GE(positions.size(), 5u) << "the bar hardly moved";
    RecordProperty("longest_wm_null_ms", std::to_string(longestMs));
    RecordProperty("bar_positions_seen", std::to_string(positions.size()));
}

}  // namespace
}  // namespace enginetest
