// A monkey over the real KyInstall.exe with the sample distribution and the
// real engine: 300 random clicks, double clicks, drags and keys over the
// main window and every window it opens, from a printed seed (set
// KY_MONKEY_SEED to replay one). After every step each of the program's
// windows must answer within 5 s; when the program ends (Close, Escape, a
// declined license, a finished run) it must have ended cleanly, and it is
// started again from a fresh copy of the distribution. Every line of every
// log it wrote must be whole: the time header, the message, CR LF.
#include "tests/hardening/HardeningSupport.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>

namespace {

constexpr int kSteps = 300;

// "s.mmm MM/DD/YYYY hh:mm:ss  " at the start of the line.
bool WellFormedHeader(const std::string& line)
{
    size_t i = 0;
    auto digits = [&](size_t n, bool orMore) {
        size_t start = i;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9' && (orMore || i - start < n))
            ++i;
        return i - start >= n;
    };
    auto lit = [&](const char* s) {
        for (; *s; ++s, ++i)
            if (i >= line.size() || line[i] != *s)
                return false;
        return true;
    };
    return digits(1, true) && lit(".") && digits(3, false) && lit(" ") && digits(2, false) && lit("/") &&
           digits(2, false) && lit("/") && digits(4, false) && lit(" ") && digits(2, false) && lit(":") &&
           digits(2, false) && lit(":") && digits(2, false) && lit("  ");
}

// Every line of the file ends with CR LF and starts with a header; no CR
// or LF stands anywhere else. Returns what is wrong, or an empty string.
std::string LogDefect(const std::string& text)
{
    size_t pos = 0, n = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos)
            return "line " + std::to_string(n + 1) + " has no CR LF: " + text.substr(pos, 80);
        std::string line = text.substr(pos, end - pos);
        if (!WellFormedHeader(line))
            return "line " + std::to_string(n + 1) + " has no header: " + line.substr(0, 80);
        if (line.find_first_of("\r\n") != std::string::npos)
            return "line " + std::to_string(n + 1) + " holds a lone CR or LF";
        pos = end + 2;
        ++n;
    }
    return "";
}

struct Controls {
    std::vector<HWND> found;
};

BOOL CALLBACK CollectControls(HWND h, LPARAM lp)
{
    if (IsWindowVisible(h))
        reinterpret_cast<Controls*>(lp)->found.push_back(h);
    return TRUE;
}

class Monkey {
public:
    explicit Monkey(unsigned seed) : m_rng(seed) {}

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    // A point inside the window and on the screen.
    POINT Inside(HWND h)
    {
        RECT r = harness::WindowRect(h);
        int left = std::max<int>(r.left, 0), top = std::max<int>(r.top, 0);
        int right = std::min<int>(r.right, m_screen.cx) - 1, bottom = std::min<int>(r.bottom, m_screen.cy) - 1;
        if (right < left || bottom < top)
            return POINT{m_screen.cx / 2, m_screen.cy / 2};
        return POINT{Between(left, right), Between(top, bottom)};
    }

    // One random action on one of the windows; returns what it did.
    std::string Act(const std::vector<HWND>& windows)
    {
        HWND target = windows[static_cast<size_t>(Pick(static_cast<int>(windows.size())))];
        for (HWND h : windows)
            if (IsWindowEnabled(h) && Pick(4) != 0)
                target = h;
        Controls controls;
        EnumChildWindows(target, CollectControls, reinterpret_cast<LPARAM>(&controls));
        const int kind = Pick(100);
        if (kind < 35 && !controls.found.empty()) {
            HWND c = controls.found[static_cast<size_t>(Pick(static_cast<int>(controls.found.size())))];
            POINT p = Inside(c);
            harness::Click(p.x, p.y);
            return "click control " + std::to_string(GetDlgCtrlID(c)) + " at " + Str(p);
        }
        if (kind < 60) {
            POINT p = Inside(target);
            harness::Click(p.x, p.y);
            return "click at " + Str(p);
        }
        if (kind < 65) {
            POINT p = Inside(target);
            harness::DoubleClick(p.x, p.y);
            return "double click at " + Str(p);
        }
        if (kind < 80) {
            POINT from = Inside(target);
            POINT to{Between(0, m_screen.cx - 1), Between(0, m_screen.cy - 1)};
            harness::Drag(from.x, from.y, to.x, to.y);
            return "drag " + Str(from) + " to " + Str(to);
        }
        static const char* const kKeys[] = {"Escape", "Return", "space", "Tab", "shift+Tab", "Left", "Right",
                                            "Up", "Down", "alt+F4", "a", "1", "F1", "Delete", "alt+space"};
        const char* key = kKeys[Pick(static_cast<int>(sizeof kKeys / sizeof kKeys[0]))];
        harness::Focus(target);
        harness::Key(key);
        return std::string("key ") + key;
    }

    // Puts a window whose middle was dragged off the screen back in its
    // middle, so that the monkey can still reach it.
    void KeepReachable(HWND h)
    {
        RECT r = harness::WindowRect(h);
        int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        if (cx < 0 || cy < 0 || cx >= m_screen.cx || cy >= m_screen.cy)
            SetWindowPos(h, nullptr, (m_screen.cx - (r.right - r.left)) / 2, (m_screen.cy - (r.bottom - r.top)) / 2,
                         0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

private:
    static std::string Str(POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

    std::mt19937 m_rng;
    SIZE m_screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
};

unsigned Seed()
{
    char buf[32] = {};
    if (GetEnvironmentVariableA("KY_MONKEY_SEED", buf, sizeof buf) > 0)
        return static_cast<unsigned>(std::strtoul(buf, nullptr, 10));
    return GetTickCount();
}

TEST(HardeningMonkey, ThreeHundredRandomStepsNeverCrashOrHang)
{
    const unsigned seed = Seed();
    std::printf("monkey seed %u (KY_MONKEY_SEED=%u replays it)\n", seed, seed);
    ::testing::Test::RecordProperty("seed", std::to_string(seed));
    Monkey monkey(seed);

    std::vector<std::string> logs;
    std::unique_ptr<SetupRun> run;
    int starts = 0;
    std::vector<std::string> recent;
    std::map<std::string, int> seen;   // windows by text (or class), in steps
    auto context = [&]() {
        std::string s = "seed " + std::to_string(seed) + ", start " + std::to_string(starts) + "; last steps:";
        for (const std::string& r : recent)
            s += "\n  " + r;
        return s;
    };
    auto start = [&]() {
        // Before an install or as if installed in Program Files.
        if (monkey.Pick(2))
            harness::SetProductValues("1.0.0", "C:\\Program Files\\Corvalene");
        else
            harness::SetProductValues(nullptr, nullptr);
        run.reset(new SetupRun("monkey" + std::to_string(++starts)));
        logs.push_back(run->LogPath());
        return run->Start();
    };
    ASSERT_TRUE(start());

    for (int step = 1; step <= kSteps; ++step) {
        if (!run->Proc().Running()) {
            ASSERT_EQ(0u, run->Proc().ExitCode()) << "the program did not end cleanly; " << context();
            recent.push_back("(ended; started again)");
            ASSERT_TRUE(start()) << "no main window after a restart; " << context();
        }
        std::vector<HWND> windows;
        harness::WaitFor([&] {
            windows = run->Proc().Windows();
            return !windows.empty() || !run->Proc().Running();
        }, 10000);
        if (windows.empty()) {
            ASSERT_FALSE(run->Proc().Running()) << "running without a window for 10 s; " << context();
            continue;
        }
        for (HWND h : windows)
            ++seen[harness::WindowText(h).empty() ? harness::ClassName(h) : harness::WindowText(h)];
        recent.push_back(std::to_string(step) + ": " + monkey.Act(windows));
        if (recent.size() > 8)
            recent.erase(recent.begin());
        for (HWND h : run->Proc().Windows()) {
            ASSERT_TRUE(hardening::Responsive(h) || !IsWindow(h)) << "a window stopped answering; " << context();
            monkey.KeepReachable(h);
        }
        harness::CloseShellFolderWindows();
    }
    std::printf("monkey: %d steps over %d starts of the program; windows met (steps):", kSteps, starts);
    for (const auto& w : seen)
        std::printf(" \"%s\" %d", w.first.c_str(), w.second);
    std::printf("\n");

    for (HWND h : run->Proc().Windows())
        PostMessageA(h, WM_CLOSE, 0, 0);
    run->WaitExit(5000);
    run.reset();
    int lines = 0, runs = 0;
    for (const std::string& log : logs) {
        const std::string text = harness::ReadFile(log);
        EXPECT_FALSE(text.empty()) << log;
        EXPECT_EQ("", LogDefect(text)) << log;
        for (const std::string& m : harness::LogMessages(log))
            runs += m == "StartSetup lpproc ";
        lines += static_cast<int>(harness::LogLines(log).size());
    }
    std::printf("monkey: %d log lines in %zu logs, all whole; %d task runs\n", lines, logs.size(), runs);
    harness::SetProductValues(nullptr, nullptr);
    harness::RemoveTree("C:\\Program Files\\Corvalene");
}

}  // namespace
