// Start-up and memory of the setup program against the trivial dialog
// program, both started from here in the same prefix, alternately.
//
//   StartupProbe <runs> <setup exe> <setup exe with Log folder> <trivial exe>
//                <steps exe> <load exe> <skin bmp>
//
// Start-up is the time from just before CreateProcess to the window's first
// complete paint. "Complete" is judged on the screen, the only place another
// process can see it: a window's update region cannot be read from another
// process, and a message the window answers only proves its thread pumps,
// not that its paint (the lowest-priority message) has run, nor its
// children's. So once the program's first visible top-level window appears,
// its screen rectangle is copied over and over (one BitBlt from the screen,
// a few milliseconds), and every copy that differs from the one before is
// kept with its time. When nothing has changed for kQuietMs the last copy is
// the finished window. Its first complete paint is the earliest kept copy
// from which on every copy equals the finished one. Only pixels the window
// itself shows at the end take part: an 8 x 8 block counts when
// WindowFromPoint at its four corners lands in the window, so the corners
// cut off by the window's region and whatever another window (the folder
// window the shell opens) covers are left out. Each time is therefore late
// by at most one copy's duration, for both programs alike.
//
// Memory is the process's peak working set once its window is complete.
//
// Where the setup program's extra time goes is shown three ways. The steps
// program, started afresh for each run, times the calls the main window
// makes while it initialises; the load program times the libraries the
// setup program imports beyond the trivial program's; and a copy of the
// distribution with a Log folder gives the program's own timeline: each log
// line carries the system tick count in milliseconds (the first process of
// a log counts from zero), the same clock this program reads when it starts
// the program.
#include "bench/BenchSupport.h"

#include <psapi.h>
#include <cstddef>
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
    DWORD startTick = 0;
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
            POINT pt = {rc.left + (i * kBlock < w ? i * kBlock : w - 1),
                        rc.top + (j * kBlock < h ? j * kBlock : h - 1)};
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
    r.startTick = GetTickCount();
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
        RECT rc = {};
        if (!GetWindowRect(hWnd, &rc))
            break;
        double before = bench::NowMs();
        const DWORD* px = grabber.Grab(rc);
        double after = bench::NowMs();
        double t = after - t0;
        grabTotal += after - before;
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

    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    if (GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc)) {
        r.peakWorkingSetMiB = static_cast<double>(pmc.PeakWorkingSetSize) / (1024.0 * 1024.0);
        r.privateMiB = static_cast<double>(pmc.PagefileUsage) / (1024.0 * 1024.0);
    }

    bench::EndChildrenOf(pi.dwProcessId);
    TerminateProcess(pi.hProcess, 0);
    bench::FinishProgram(pi, 3000);
    return r;
}

// Milestones of the main window's initialisation, by the log line that
// follows each: the first line comes after the skin; the version check's
// first line after the icons and the button faces; the line after the
// check's last ends it.
struct Milestones {
    double skinDone = 0;
    double facesDone = 0;
    double initDone = 0;
};

bool ReadMilestones(const std::string& logPath, DWORD startTick, Milestones& m)
{
    std::string text = bench::ReadTextFile(logPath);
    std::vector<std::pair<double, std::string>> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            break;
        std::string line = text.substr(at, end - at);
        at = end + 2;
        unsigned sec = 0, ms = 0;
        size_t body = line.find("  ");
        if (std::sscanf(line.c_str(), "%u.%u", &sec, &ms) == 2 && body != std::string::npos)
            lines.emplace_back(static_cast<double>(static_cast<DWORD>(sec * 1000u + ms) - startTick),
                               line.substr(body + 2));
    }
    int found = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& msg = lines[i].second;
        if (msg.rfind("FontsFileName", 0) == 0 && !(found & 1)) {
            m.skinDone = lines[i].first;
            found |= 1;
        } else if (msg.rfind("strRegPath", 0) == 0 && !(found & 2)) {
            m.facesDone = lines[i].first;
            found |= 2;
        } else if (msg.rfind("strre", 0) == 0 && i + 1 < lines.size() && !(found & 4)) {
            m.initDone = lines[i + 1].first;
            found |= 4;
        }
    }
    return found == 7;
}

// The names of the libraries a program file imports, in its import order.
std::vector<std::string> ImportsOf(const std::string& exe)
{
    std::vector<std::string> names;
    std::string image = bench::ReadTextFile(exe);
    auto at = [&image](size_t off, size_t n) { return off <= image.size() && n <= image.size() - off; };
    if (!at(0, sizeof(IMAGE_DOS_HEADER)))
        return names;
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, image.data(), sizeof dos);
    size_t ntOff = static_cast<size_t>(dos.e_lfanew);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || !at(ntOff, sizeof(IMAGE_NT_HEADERS32)))
        return names;
    IMAGE_NT_HEADERS32 nt;
    std::memcpy(&nt, image.data() + ntOff, sizeof nt);
    if (nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT)
        return names;
    size_t secOff = ntOff + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    if (!at(secOff, sections.size() * sizeof(IMAGE_SECTION_HEADER)))
        return names;
    std::memcpy(sections.data(), image.data() + secOff, sections.size() * sizeof(IMAGE_SECTION_HEADER));
    auto fileOffset = [&sections](DWORD rva, size_t& off) {
        for (const IMAGE_SECTION_HEADER& sh : sections) {
            if (rva >= sh.VirtualAddress && rva < sh.VirtualAddress + sh.SizeOfRawData) {
                off = rva - sh.VirtualAddress + sh.PointerToRawData;
                return true;
            }
        }
        return false;
    };
    size_t off = 0;
    if (!fileOffset(nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress, off))
        return names;
    for (;; off += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR d;
        if (!at(off, sizeof d))
            break;
        std::memcpy(&d, image.data() + off, sizeof d);
        size_t nameOff = 0;
        if (!d.Name || !fileOffset(d.Name, nameOff))
            break;
        size_t end = image.find('\0', nameOff);
        if (end == std::string::npos)
            break;
        names.push_back(image.substr(nameOff, end - nameOff));
    }
    return names;
}

bool SameName(const std::string& a, const std::string& b)
{
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// The setup program's imports that the trivial program lacks.
std::vector<std::string> ExtraImports(const std::vector<std::string>& setup, const std::vector<std::string>& trivial)
{
    std::vector<std::string> extra;
    for (const std::string& name : setup) {
        bool shared = false;
        for (const std::string& t : trivial)
            shared = shared || SameName(name, t);
        if (!shared)
            extra.push_back(name);
    }
    return extra;
}

// The load program writes its times into a file beside itself.
bool MeasureLoads(const std::string& exe, const std::vector<std::string>& base, const std::vector<std::string>& extra,
                  std::string& text)
{
    std::string out = bench::FolderOf(exe) + "loads.txt";
    DeleteFileA(out.c_str());
    std::string args = "\"" + out + "\"";
    for (const std::string& name : base)
        args += " " + name;
    args += " --";
    for (const std::string& name : extra)
        args += " " + name;
    PROCESS_INFORMATION pi;
    if (!bench::StartProgram(exe, args, 0, pi))
        return false;
    bench::FinishProgram(pi, kWindowTimeoutMs);
    text = bench::ReadTextFile(out);
    return !text.empty();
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

// inGap: the step comes before the first complete paint, so it has a share
// of the gap to the trivial dialog.
struct Step {
    const char* key;
    const char* label;
    bool inGap;
};

const Step kSteps[] = {
    {"window", "first window (both programs pay it)", false},
    {"skinload", "skin load (LoadImageA of setup.bmp)", true},
    {"region", "region (RegionFromSkin, see region table)", true},
    {"setrgn", "window shape (SetWindowRgn)", true},
    {"firstlog", "first log line (theLog.Write, no Log folder)", true},
    {"faces", "button faces and pointers (4 buttons)", true},
    {"capture", "see-through copies from the screen (4)", true},
    {"richedit", "rich edit library: with the license now", false},
    {"shell", "shell request: after the first paint now", false},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::printf("usage: StartupProbe <runs> <setup exe> <setup exe with Log folder> <trivial exe> <steps exe>"
                    " <load exe> <skin bmp>\n");
        return 2;
    }
    int runs = std::atoi(argv[1]);
    const std::string setup = argv[2], logged = argv[3], trivial = argv[4], steps = argv[5], loader = argv[6],
                      skin = argv[7];
    const std::vector<std::string> base = ImportsOf(trivial);
    const std::vector<std::string> extra = ExtraImports(ImportsOf(setup), base);
    const std::string logPath = bench::FolderOf(logged) + "Log\\KyInstall.log";
    if (runs < 1)
        runs = 1;

    // The pointer stays off both windows, so that no button shows hot.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    ScreenGrabber grabber;

    // One unmeasured start of each fills the file cache.
    MeasureStartup(trivial, grabber);
    MeasureStartup(setup, grabber);
    MeasureStartup(logged, grabber);
    std::string warm;
    MeasureSteps(steps, skin, warm);
    MeasureLoads(loader, base, extra, warm);

    std::vector<double> tTrivial, tSetup, vTrivial, vSetup, ratios, mTrivial, mSetup, pTrivial, pSetup, grab, cover;
    std::vector<double> lSkin, lFaces, lInit, lVisible, lPainted;
    std::vector<std::vector<double>> stepTimes(sizeof kSteps / sizeof kSteps[0]);
    std::vector<std::vector<double>> loadTimes(extra.size());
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

        RunResult c = MeasureStartup(logged, grabber);
        Milestones m;
        if (c.ok && ReadMilestones(logPath, c.startTick, m)) {
            lSkin.push_back(m.skinDone);
            lFaces.push_back(m.facesDone);
            lInit.push_back(m.initDone);
            lVisible.push_back(c.visibleMs);
            lPainted.push_back(c.paintedMs);
        }

        std::string text;
        if (MeasureSteps(steps, skin, text)) {
            for (size_t s = 0; s < stepTimes.size(); ++s) {
                double v = 0;
                if (bench::ValueOf(text, kSteps[s].key, v))
                    stepTimes[s].push_back(v);
            }
        }
        if (MeasureLoads(loader, base, extra, text)) {
            for (size_t s = 0; s < extra.size(); ++s) {
                double v = 0;
                if (bench::ValueOf(text, extra[s].c_str(), v))
                    loadTimes[s].push_back(v);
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
    bench::PrintRow("screen copy of a window (time resolution)", bench::Summarize(grab), 1, "ms");
    bench::PrintRow("KyInstall pixels compared (share of rect)", bench::Summarize(cover), 0, "%");

    double gap = st.median - tt.median;
    std::printf("\nKyInstall's timeline from its log (a copy with a Log folder, %zu runs; ms since process start)\n",
                lSkin.size());
    std::printf("  %-44s %10s %-6s %s\n", "", "median", "", "(min - max)");
    bench::PrintRow("skin done (1st line)", bench::Summarize(lSkin), 1, "ms");
    bench::PrintRow("icons, button faces done", bench::Summarize(lFaces), 1, "ms");
    bench::PrintRow("initialisation done (version check)", bench::Summarize(lInit), 1, "ms");
    bench::PrintRow("window visible", bench::Summarize(lVisible), 1, "ms");
    bench::PrintRow("first complete paint", bench::Summarize(lPainted), 1, "ms");

    std::printf("\nWhere KyInstall's time goes: its start-up calls timed in a fresh process (%zu runs)\n",
                stepTimes.empty() ? static_cast<size_t>(0) : stepTimes[0].size());
    std::printf("  %-44s %10s %-6s %-16s %s\n", "", "median", "", "(min - max)", "share of the gap");
    for (size_t s = 0; s < stepTimes.size(); ++s) {
        bench::Spread sp = bench::Summarize(stepTimes[s]);
        std::printf("  %-44s %10.2f %-6s (%.2f - %.2f)", kSteps[s].label, sp.median, "ms", sp.low, sp.high);
        if (gap > 0 && kSteps[s].inGap)
            std::printf("  %5.0f %%", 100.0 * sp.median / gap);
        std::printf("\n");
    }
    for (size_t s = 0; s < extra.size(); ++s) {
        bench::Spread sp = bench::Summarize(loadTimes[s]);
        std::string label = "import beyond the trivial's: " + extra[s];
        std::printf("  %-44s %10.2f %-6s (%.2f - %.2f)", label.c_str(), sp.median, "ms", sp.low, sp.high);
        if (gap > 0)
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
    bench::PrintRow("trivial dialog: private (pagefile) bytes", bench::Summarize(pTrivial), 2, "MiB");
    bench::PrintRow("KyInstall: private (pagefile) bytes", bench::Summarize(pSetup), 2, "MiB");
    return failed == runs ? 1 : 0;
}
