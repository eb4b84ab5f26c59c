// Start-up and memory of the setup program against the trivial dialog
// program, both started from here in the same prefix, alternately.
//
//   StartupProbe <runs> <setup exe> <trivial exe> <steps exe> <skin bmp>
//
// Start-up is the time from just before CreateProcess to the window's first
// complete paint. "Complete" is judged on the screen, the only place another
// process can see it: once the program's first visible top-level window
// appears, its screen rectangle is copied over and over (one BitBlt from the
// screen, a few milliseconds), and every copy that differs from the one
// before is kept with its time. When nothing has changed for kQuietMs the
// last copy is the finished window. Its first complete paint is the
// earliest kept copy from which on every copy equals the finished one.
// Only pixels the window itself shows at the end take part: an 8 x 8 block
// counts when WindowFromPoint at its four corners lands in the window, so
// the corners cut off by the window's region and whatever another window
// (the folder window the shell opens) covers are left out. Each time is
// therefore late by at most one copy's duration, for both programs alike.
//
// Memory is the process's peak working set once its window is complete.
//
// Where the setup program's extra time goes is measured by the steps
// program, started afresh for each run, which times the same calls the main
// window makes while it initialises.
#include "bench/BenchSupport.h"

#include <psapi.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kWindowTimeoutMs = 15000;
constexpr double kQuietMs = 700;
constexpr double kLongestWatchMs = 8000;
constexpr int kBlock = 8;

struct Frame {
    double t = 0;
    RECT rc = {};
    std::vector<DWORD> px;
};

struct RunResult {
    bool ok = false;
    double visibleMs = 0;
    double paintedMs = 0;
    double grabMs = 0;
    double coverage = 0;
    double peakWorkingSetMiB = 0;
    double privateMiB = 0;
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Copies screen rectangles into a 32-bit top-down DIB section.
class ScreenGrabber {
public:
    ScreenGrabber() : m_screen(GetDC(nullptr)), m_mem(CreateCompatibleDC(m_screen)) {}
    ~ScreenGrabber()
    {
        if (m_dib) {
            SelectObject(m_mem, m_old);
            DeleteObject(m_dib);
        }
        DeleteDC(m_mem);
        ReleaseDC(nullptr, m_screen);
    }
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    // The pixels of rc, row after row; null when the copy failed.
    const DWORD* Grab(const RECT& rc)
    {
        int w = rc.right - rc.left, h = rc.bottom - rc.top;
        if (w <= 0 || h <= 0)
            return nullptr;
        if (w != m_w || h != m_h) {
            if (m_dib) {
                SelectObject(m_mem, m_old);
                DeleteObject(m_dib);
                m_dib = nullptr;
            }
            BITMAPINFO bi = {};
            bi.bmiHeader.biSize = sizeof bi.bmiHeader;
            bi.bmiHeader.biWidth = w;
            bi.bmiHeader.biHeight = -h;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            bi.bmiHeader.biCompression = BI_RGB;
            void* bits = nullptr;
            m_dib = CreateDIBSection(m_mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
            if (!m_dib)
                return nullptr;
            m_old = SelectObject(m_mem, m_dib);
            m_bits = static_cast<DWORD*>(bits);
            m_w = w;
            m_h = h;
        }
        if (!BitBlt(m_mem, 0, 0, w, h, m_screen, rc.left, rc.top, SRCCOPY))
            return nullptr;
        GdiFlush();
        return m_bits;
    }

private:
    HDC m_screen;
    HDC m_mem;
    HBITMAP m_dib = nullptr;
    HGDIOBJ m_old = nullptr;
    DWORD* m_bits = nullptr;
    int m_w = 0;
    int m_h = 0;
};

struct FindData {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindVisibleTopLevel(HWND h, LPARAM lParam)
{
    FindData* fd = reinterpret_cast<FindData*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == fd->pid && IsWindowVisible(h) && !GetWindow(h, GW_OWNER)) {
        fd->found = h;
        return FALSE;
    }
    return TRUE;
}

HWND VisibleWindowOf(DWORD pid)
{
    FindData fd = {pid, nullptr};
    EnumWindows(FindVisibleTopLevel, reinterpret_cast<LPARAM>(&fd));
    return fd.found;
}

// One flag per 8 x 8 block of rc: whether the window shows there itself.
std::vector<char> OwnBlocks(HWND hWnd, const RECT& rc)
{
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    int nx = (w + kBlock - 1) / kBlock, ny = (h + kBlock - 1) / kBlock;
    std::vector<char> corner(static_cast<size_t>((nx + 1) * (ny + 1)));
    for (int j = 0; j <= ny; ++j) {
        for (int i = 0; i <= nx; ++i) {
            POINT pt = {rc.left + (i * kBlock < w ? i * kBlock : w - 1), rc.top + (j * kBlock < h ? j * kBlock : h - 1)};
            HWND at = WindowFromPoint(pt);
            corner[static_cast<size_t>(j * (nx + 1) + i)] = at && GetAncestor(at, GA_ROOT) == hWnd;
        }
    }
    std::vector<char> own(static_cast<size_t>(nx * ny));
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            auto c = [&](int di, int dj) { return corner[static_cast<size_t>((j + dj) * (nx + 1) + i + di)] != 0; };
            own[static_cast<size_t>(j * nx + i)] = c(0, 0) && c(1, 0) && c(0, 1) && c(1, 1);
        }
    }
    return own;
}

bool EqualOnBlocks(const Frame& a, const Frame& b, const std::vector<char>& own)
{
    if (!SameRect(a.rc, b.rc))
        return false;
    int w = a.rc.right - a.rc.left, h = a.rc.bottom - a.rc.top;
    int nx = (w + kBlock - 1) / kBlock;
    for (int y = 0; y < h; ++y) {
        const DWORD* ra = a.px.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        const DWORD* rb = b.px.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) {
            if (own[static_cast<size_t>((y / kBlock) * nx + x / kBlock)] && ((ra[x] ^ rb[x]) & 0x00FFFFFF))
                return false;
        }
    }
    return true;
}

double OwnShare(const std::vector<char>& own)
{
    size_t n = 0;
    for (char c : own)
        n += c != 0;
    return own.empty() ? 0 : 100.0 * static_cast<double>(n) / static_cast<double>(own.size());
}

// Starts the program and watches it until its window is complete.
RunResult MeasureStartup(const std::string& exe, ScreenGrabber& grabber)
{
    RunResult r;
    PROCESS_INFORMATION pi;
    double t0 = bench::NowMs();
    if (!bench::StartProgram(exe, "", 0, pi)) {
        std::printf("  cannot start %s (error %lu)\n", exe.c_str(), GetLastError());
        return r;
    }
    HWND hWnd = nullptr;
    while (!hWnd && bench::NowMs() - t0 < kWindowTimeoutMs) {
        hWnd = VisibleWindowOf(pi.dwProcessId);
        if (!hWnd)
            Sleep(1);
    }
    if (!hWnd) {
        std::printf("  %s: no visible window within %lu ms\n", exe.c_str(), kWindowTimeoutMs);
        bench::EndChildrenOf(pi.dwProcessId);
        bench::FinishProgram(pi, 0);
        return r;
    }
    r.visibleMs = bench::NowMs() - t0;

    std::vector<Frame> frames;
    double lastChange = r.visibleMs;
    size_t grabs = 0;
    double grabTotal = 0;
    for (;;) {
        RECT rc;
        GetWindowRect(hWnd, &rc);
        double before = bench::NowMs();
        const DWORD* px = grabber.Grab(rc);
        double t = bench::NowMs() - t0;
        grabTotal += t - (before - t0);
        ++grabs;
        if (px) {
            size_t n = static_cast<size_t>(rc.right - rc.left) * static_cast<size_t>(rc.bottom - rc.top);
            bool changed = frames.empty() || !SameRect(frames.back().rc, rc) ||
                           std::memcmp(frames.back().px.data(), px, n * sizeof(DWORD)) != 0;
            if (changed) {
                Frame f;
                f.t = t;
                f.rc = rc;
                f.px.assign(px, px + n);
                frames.push_back(std::move(f));
                lastChange = t;
            }
        }
        if (t - lastChange >= kQuietMs || t >= kLongestWatchMs)
            break;
    }

    if (!frames.empty()) {
        const Frame& last = frames.back();
        std::vector<char> own = OwnBlocks(hWnd, last.rc);
        size_t first = frames.size() - 1;
        while (first > 0 && EqualOnBlocks(frames[first - 1], last, own))
            --first;
        r.paintedMs = frames[first].t;
        r.coverage = OwnShare(own);
        r.grabMs = grabs ? grabTotal / static_cast<double>(grabs) : 0;
        r.ok = r.coverage > 0;
    }

    PROCESS_MEMORY_COUNTERS_EX pmc = {};
    pmc.cb = sizeof pmc;
    if (GetProcessMemoryInfo(pi.hProcess, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc)) {
        r.peakWorkingSetMiB = static_cast<double>(pmc.PeakWorkingSetSize) / (1024.0 * 1024.0);
        r.privateMiB = static_cast<double>(pmc.PrivateUsage) / (1024.0 * 1024.0);
    }

    bench::EndChildrenOf(pi.dwProcessId);
    TerminateProcess(pi.hProcess, 0);
    bench::FinishProgram(pi, 3000);
    return r;
}

// The steps program writes its times into a file beside itself.
bool MeasureSteps(const std::string& exe, const std::string& skin, std::string& text)
{
    std::string out = bench::FolderOf(exe) + "steps.txt";
    DeleteFileA(out.c_str());
    PROCESS_INFORMATION pi;
    if (!bench::StartProgram(exe, "\"" + skin + "\" \"" + out + "\"", 0, pi))
        return false;
    WaitForSingleObject(pi.hProcess, kWindowTimeoutMs);
    DWORD pid = pi.dwProcessId;
    bench::FinishProgram(pi, 0);
    bench::EndChildrenOf(pid);
    text = bench::ReadTextFile(out);
    return !text.empty();
}

struct Step {
    const char* key;
    const char* label;
};

const Step kSteps[] = {
    {"window", "first window (both programs pay it)"},
    {"richedit", "rich edit library (AfxInitRichEdit)"},
    {"skinload", "skin load (LoadImageA of setup.bmp)"},
    {"region", "region (RegionFromSkin, see region table)"},
    {"setrgn", "window shape (SetWindowRgn)"},
    {"firstlog", "first log line (theLog.Write, no Log folder)"},
    {"shell", "shell request (ShellExecuteA, fonts folder)"},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::printf("usage: StartupProbe <runs> <setup exe> <trivial exe> <steps exe> <skin bmp>\n");
        return 2;
    }
    int runs = std::atoi(argv[1]);
    const std::string setup = argv[2], trivial = argv[3], steps = argv[4], skin = argv[5];
    if (runs < 1)
        runs = 1;

    // The pointer stays off both windows, so that no button shows hot.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    ScreenGrabber grabber;

    // One unmeasured start of each fills the file cache.
    MeasureStartup(trivial, grabber);
    MeasureStartup(setup, grabber);
    std::string warm;
    MeasureSteps(steps, skin, warm);

    std::vector<double> tTrivial, tSetup, vTrivial, vSetup, ratios, mTrivial, mSetup, pTrivial, pSetup, grab, cover;
    std::vector<std::vector<double>> stepTimes(sizeof kSteps / sizeof kSteps[0]);
    int failed = 0;
    for (int i = 0; i < runs; ++i) {
        RunResult a = MeasureStartup(trivial, grabber);
        RunResult b = MeasureStartup(setup, grabber);
        if (!a.ok || !b.ok) {
            ++failed;
            continue;
        }
        tTrivial.push_back(a.paintedMs);
        tSetup.push_back(b.paintedMs);
        vTrivial.push_back(a.visibleMs);
        vSetup.push_back(b.visibleMs);
        ratios.push_back(b.paintedMs / a.paintedMs);
        mTrivial.push_back(a.peakWorkingSetMiB);
        mSetup.push_back(b.peakWorkingSetMiB);
        pTrivial.push_back(a.privateMiB);
        pSetup.push_back(b.privateMiB);
        grab.push_back(a.grabMs);
        grab.push_back(b.grabMs);
        cover.push_back(b.coverage);
        std::string text;
        if (MeasureSteps(steps, skin, text)) {
            for (size_t s = 0; s < stepTimes.size(); ++s) {
                double v = 0;
                if (bench::ValueOf(text, kSteps[s].key, v))
                    stepTimes[s].push_back(v);
            }
        }
    }

    std::printf("Start-up: process start to first complete paint (%zu runs each, alternating", tSetup.size());
    if (failed)
        std::printf(", %d failed", failed);
    std::printf(")\n");
    std::printf("  %-44s %10s %-6s %s\n", "", "median", "", "(min - max)");
    bench::PrintRow("trivial dialog: window visible", bench::Summarize(vTrivial), 1, "ms");
    bench::PrintRow("trivial dialog: first complete paint", bench::Summarize(tTrivial), 1, "ms");
    bench::PrintRow("KyInstall: window visible", bench::Summarize(vSetup), 1, "ms");
    bench::PrintRow("KyInstall: first complete paint", bench::Summarize(tSetup), 1, "ms");
    bench::Spread st = bench::Summarize(tSetup), tt = bench::Summarize(tTrivial);
    bench::Spread rs = bench::Summarize(ratios);
    double ratio = tt.median > 0 ? st.median / tt.median : 0;
    bench::PrintRow("KyInstall / trivial, run by run", rs, 2, "x");
    std::printf("  %-44s %10.2f x      target <= 1.15: %s\n", "KyInstall / trivial, of the medians", ratio,
                bench::Verdict(ratio, 1.15));
    bench::PrintRow("screen copy, each (paint time resolution)", bench::Summarize(grab), 1, "ms");
    bench::PrintRow("KyInstall pixels compared (share of rect)", bench::Summarize(cover), 0, "%");

    double gap = st.median - tt.median;
    std::printf("\nWhere KyInstall's time goes: its start-up calls timed in a fresh process (%zu runs)\n",
                stepTimes.empty() ? static_cast<size_t>(0) : stepTimes[0].size());
    std::printf("  %-44s %10s %-6s %-16s %s\n", "", "median", "", "(min - max)", "share of the gap");
    for (size_t s = 0; s < stepTimes.size(); ++s) {
        bench::Spread sp = bench::Summarize(stepTimes[s]);
        std::printf("  %-44s %10.2f %-6s (%.2f - %.2f)", kSteps[s].label, sp.median, "ms", sp.low, sp.high);
        if (gap > 0 && s > 0)
            std::printf("  %5.0f %%", 100.0 * sp.median / gap);
        std::printf("\n");
    }
    std::printf("  %-44s %10.1f ms\n", "gap: KyInstall - trivial (medians)", gap);

    std::printf("\nMemory: peak working set with the window complete (%zu runs each)\n", mSetup.size());
    std::printf("  %-44s %10s %-6s %s\n", "", "median", "", "(min - max)");
    bench::Spread ms = bench::Summarize(mSetup), mt = bench::Summarize(mTrivial);
    bench::PrintRow("trivial dialog: peak working set", mt, 2, "MiB");
    bench::PrintRow("KyInstall: peak working set", ms, 2, "MiB");
    std::printf("  %-44s %10.2f x      (+%.2f MiB)\n", "KyInstall / trivial", mt.median > 0 ? ms.median / mt.median : 0,
                ms.median - mt.median);
    bench::PrintRow("trivial dialog: private bytes", bench::Summarize(pTrivial), 2, "MiB");
    bench::PrintRow("KyInstall: private bytes", bench::Summarize(pSetup), 2, "MiB");
    return 0;
}
