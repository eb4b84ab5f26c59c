// The front end's side of a run, as small as it gets: a window, the
// engine loaded by its full path, ExecTask on one script, and the wait for
// WM_TASK_DONE. Its exit code is the notice's WPARAM (99: no notice).
//
//   EngineRun <engine dll> <script> [<probe ms> <report file>]
//
// With a probe interval, a second thread reads the progress window every
// so many milliseconds: the bar's position (PBM_GETPOS), the item line, and
// how long the window takes to answer a WM_NULL sent with a timeout. The
// report file then gets "key=value" lines: when the bar was first full,
// the longest wait between two moves of the bar, the moves, the longest
// answer, and the bar's position when the item line first changed away
// from the run's first item (the end of the first file of the run).
#include "bench/BenchSupport.h"
#include "engine/Worklane.h"

#include <commctrl.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Owner {
    virtual ~Owner() = default;
    HWND hwnd = nullptr;
};

struct Probe {
    HWND owner = nullptr;
    DWORD intervalMs = 0;
    volatile LONG stop = 0;
    double fullAt = 0;       // performance counter ms
    double firstMove = 0, lastMove = 0, longestGap = 0;
    int moves = 0;
    double longestAnswer = 0;
    int samples = 0, unanswered = 0;
    std::string firstItem;
    int posAtSecondItem = -1;
    int range = 0;
};

BOOL CALLBACK FindProgress(HWND hwnd, LPARAM lParam)
{
    auto* found = reinterpret_cast<std::pair<HWND, HWND>*>(lParam);
    char name[64] = "";
    GetClassNameA(hwnd, name, sizeof name);
    // Only once it shows: before that its bar may still have the default
    // range.
    if (GetWindow(hwnd, GW_OWNER) == found->first && lstrcmpA(name, "WorklaneProgress") == 0 &&
        IsWindowVisible(hwnd)) {
        found->second = hwnd;
        return FALSE;
    }
    return TRUE;
}

std::string ItemLine(HWND progress)
{
    // The item line is the second static control.
    HWND first = FindWindowExA(progress, nullptr, "Static", nullptr);
    HWND second = first ? FindWindowExA(progress, first, "Static", nullptr) : nullptr;
    char text[512] = "";
    DWORD_PTR got = 0;
    if (second)
        SendMessageTimeoutA(second, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 2000,
                            &got);
    return text;
}

DWORD WINAPI ProbeMain(void* parameter)
{
    auto* probe = static_cast<Probe*>(parameter);
    HWND progress = nullptr, bar = nullptr;
    int lastPos = -1;
    while (!probe->stop) {
        Sleep(probe->intervalMs);
        if (!progress || !IsWindow(progress)) {
            std::pair<HWND, HWND> found(probe->owner, nullptr);
            EnumWindows(FindProgress, reinterpret_cast<LPARAM>(&found));
            progress = found.second;
            bar = progress ? FindWindowExA(progress, nullptr, PROGRESS_CLASSA, nullptr) : nullptr;
            if (!bar)
                continue;
            DWORD_PTR high = 0;
            SendMessageTimeoutA(bar, PBM_GETRANGE, FALSE, 0, SMTO_NORMAL, 2000, &high);
            probe->range = static_cast<int>(high);
        }
        double before = bench::NowMs();
        DWORD_PTR answer = 0;
        BOOL answered = SendMessageTimeoutA(progress, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
        double now = bench::NowMs();
        if (!answered) {
            if (!IsWindow(progress))
                break;
            ++probe->unanswered;
            continue;
        }
        ++probe->samples;
        if (now - before > probe->longestAnswer)
            probe->longestAnswer = now - before;
        DWORD_PTR pos = 0;
        if (!SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_NORMAL, 5000, &pos))
            continue;
        int p = static_cast<int>(pos);
        if (probe->posAtSecondItem < 0) {
            std::string item = ItemLine(progress);
            if (probe->firstItem.empty())
                probe->firstItem = item;
            else if (item != probe->firstItem)
                probe->posAtSecondItem = p;
        }
        if (lastPos >= 0 && p != lastPos && probe->fullAt == 0) {
            if (probe->moves == 0)
                probe->firstMove = now;
            else if (now - probe->lastMove > probe->longestGap)
                probe->longestGap = now - probe->lastMove;
            probe->lastMove = now;
            ++probe->moves;
        }
        if (probe->range > 0 && p >= probe->range && probe->fullAt == 0)
            probe->fullAt = now;
        lastPos = p;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::printf("usage: EngineRun <engine dll> <script> [<probe ms> <report file>]\n");
        return 98;
    }
    Owner owner;
    owner.hwnd = CreateWindowExA(0, "STATIC", "Engine bench host", WS_POPUP | WS_VISIBLE, 100, 100, 640, 480,
                                 nullptr, nullptr, nullptr, nullptr);
    HMODULE engine = LoadLibraryA(argv[1]);
    auto exec = engine ? reinterpret_cast<PFN_EXECTASK>(reinterpret_cast<void*>(GetProcAddress(engine, kExecTaskExport)))
                       : nullptr;
    if (!owner.hwnd || !exec) {
        std::printf("EngineRun: no window or no engine at %s\n", argv[1]);
        return 97;
    }
    Probe probe;
    probe.owner = owner.hwnd;
    HANDLE probeThread = nullptr;
    if (argc == 5) {
        probe.intervalMs = static_cast<DWORD>(std::atoi(argv[3]));
        probeThread = CreateThread(nullptr, 0, ProbeMain, &probe, 0, nullptr);
    }
    std::string script = argv[2];
    double started = bench::NowMs();
    int code = 99;
    if (exec(&script[0], kExecWindowed, &owner)) {
        MSG msg;
        bool done = false;
        while (!done && GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_TASK_DONE && msg.hwnd == owner.hwnd) {
                code = static_cast<int>(msg.wParam);
                done = true;
                continue;
            }
            DispatchMessageA(&msg);
        }
    }
    double ended = bench::NowMs();
    FreeLibrary(engine);
    if (probeThread) {
        probe.stop = 1;
        WaitForSingleObject(probeThread, 10000);
        CloseHandle(probeThread);
        char report[1024];
        std::snprintf(report, sizeof report,
                      "started_ms=%.3f\nnotice_ms=%.3f\nfull_ms=%.3f\nfirst_move_ms=%.3f\nlast_move_ms=%.3f\n"
                      "longest_gap_ms=%.3f\nmoves=%d\nlongest_answer_ms=%.3f\nsamples=%d\nunanswered=%d\n"
                      "pos_at_second_item=%d\nrange=%d\n",
                      started, ended, probe.fullAt, probe.firstMove, probe.lastMove, probe.longestGap, probe.moves,
                      probe.longestAnswer, probe.samples, probe.unanswered, probe.posAtSecondItem, probe.range);
        bench::WriteTextFile(argv[4], report);
    }
    DestroyWindow(owner.hwnd);
    return code;
}
