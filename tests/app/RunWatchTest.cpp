#include "app/RunWatch.h"

#include <gtest/gtest.h>

namespace {

// Every combination of what the window can know about a run, with what a
// close request, a notice (and a notice that refuses a second run) and a
// shutdown then get.
TEST(RunWatch, ClosingNoticesAndShutdownOverEveryState)
{
    using C = CloseAction;
    using N = NoticeAction;
    struct Case {
        RunFacts facts;
        C close;
        N notice;
        N busyNotice;
        BOOL endSession;
    };
    const Case cases[] = {
        // No run: closing as always, every notice forged, the session free.
        {{false, false, false}, C::Close, N::IgnoreNoRun, N::IgnoreNoRun, TRUE},
        {{false, true, false}, C::Close, N::IgnoreNoRun, N::IgnoreNoRun, TRUE},
        {{false, true, true}, C::Close, N::IgnoreNoRun, N::IgnoreNoRun, TRUE},
        // An engine that cannot be asked: its notice ends the run, as it
        // always did; until then it works.
        {{true, false, false}, C::Close, N::Honour, N::Honour, FALSE},
        // An engine that can be asked, still working: Close asks it, a
        // notice waits for its end, a refusal of a second run is set aside.
        {{true, true, false}, C::AskEngine, N::WaitForEnd, N::IgnoreBusy, FALSE},
        // ... and once it has ended.
        {{true, true, true}, C::AskEngine, N::Honour, N::IgnoreBusy, TRUE},
    };
    for (const Case& c : cases) {
        const RunFacts& f = c.facts;
        SCOPED_TRACE(std::string("run ") + (f.runWorking ? "working" : "none") + ", engine " +
                     (f.engineWatchable ? (f.engineEnded ? "ended" : "works") : "cannot be asked"));
        EXPECT_EQ(c.close, DecideClose(f));
        EXPECT_EQ(c.notice, DecideNotice(f, false));
        EXPECT_EQ(c.busyNotice, DecideNotice(f, true));
        EXPECT_EQ(c.endSession, AnswerEndSession(f));
    }
}

TEST(RunWatch, InstalledCopyElsewhere)
{
    struct Case {
        const char* setupPath;
        const char* moduleDir;
        const char* folder;
    };
    const Case cases[] = {
        {"C:\\Program Files\\Corvalene", "D:\\dist\\", "C:\\Program Files\\Corvalene\\"},
        {"\\\\server\\apps\\Corvalene", "D:\\dist\\", "\\\\server\\apps\\Corvalene\\"},
        // The running copy itself, in any case of letters.
        {"C:\\Program Files\\Corvalene", "C:\\Program Files\\Corvalene\\", ""},
        {"C:\\PROGRAM FILES\\corvalene", "C:\\Program Files\\Corvalene\\", ""},
        // Nothing recorded, or nothing that names a folder in full.
        {"", "D:\\dist\\", ""},
        {"Corvalene", "D:\\dist\\", ""},
        {"\\Corvalene", "D:\\dist\\", ""},
        {"C:Corvalene", "D:\\dist\\", ""},
        {"C:\\", "D:\\dist\\", ""},
        {"C:\\Corvalene\\", "D:\\dist\\", ""},
        {"\\\\\\x", "D:\\dist\\", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.folder, InstalledCopyElsewhere(c.setupPath, c.moduleDir)) << c.setupPath;
}

}  // namespace
