// The setup window's start-up calls, each timed once in this fresh process
// in the order the window makes them while it initialises. The window
// exists before its initialisation runs, so a hidden popup of the same size
// is created first: the system's first-window costs are then not charged
// to the calls after it.
//
//   StartupSteps <skin bmp> <result file>
//
// The result file gets one "key=milliseconds" line per step. The folder the
// shell opens for the fonts request is ended by whoever started this
// program (it is a process of its own).
#include "app/ExitRules.h"
#include "bench/BenchSupport.h"
#include "skin/SkinOutline.h"
#include "framework/CRichEditCtrl.h"
#include "framework/CWinApp.h"
#include "support/CProcessLog.h"
#include "support/PathHelpers.h"

#include <shellapi.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr COLORREF kKeyRed = RGB(255, 0, 0);

class CStepsApp : public CWinApp {
public:
    BOOL InitInstance() override;
};

CStepsApp theApp;

void AddLine(std::string& text, const char* key, double ms)
{
    char line[64];
    std::snprintf(line, sizeof line, "%s=%.4f\n", key, ms);
    text += line;
}

BOOL CStepsApp::InitInstance()
{
    if (__argc != 3)
        return FALSE;
    const std::string skin = __argv[1], result = __argv[2];
    std::string text;

    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = m_hInstance;
    wc.lpszClassName = "KyStartupSteps";
    RegisterClassA(&wc);
    double t = bench::NowMs();
    HWND hWnd = CreateWindowExA(WS_EX_APPWINDOW, "KyStartupSteps", "", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                m_hInstance, nullptr);
    AddLine(text, "window", bench::NowMs() - t);

    t = bench::NowMs();
    AfxInitRichEdit();
    AddLine(text, "richedit", bench::NowMs() - t);

    t = bench::NowMs();
    HBITMAP hSkin = static_cast<HBITMAP>(LoadImageA(nullptr, skin.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    AddLine(text, "skinload", bench::NowMs() - t);

    HRGN hRgn = nullptr;
    if (hSkin) {
        t = bench::NowMs();
        bool outOfMemory = false;
        hRgn = RegionFromSkin(hSkin, kKeyRed, outOfMemory);
        AddLine(text, "region", bench::NowMs() - t);
    }
    if (hRgn && hWnd) {
        t = bench::NowMs();
        SetWindowRgn(hWnd, hRgn, FALSE);
        AddLine(text, "setrgn", bench::NowMs() - t);
    }

    CString fonts = FontsFolderOf(GetSystemDir());
    t = bench::NowMs();
    theLog.Write("FontsFileName = %s", fonts.c_str());
    AddLine(text, "firstlog", bench::NowMs() - t);

    t = bench::NowMs();
    ShellExecuteA(hWnd, "open", fonts, nullptr, nullptr, SW_HIDE);
    AddLine(text, "shell", bench::NowMs() - t);

    bench::WriteTextFile(result, text);
    if (hWnd)
        DestroyWindow(hWnd);
    if (hSkin)
        DeleteObject(hSkin);
    return FALSE;
}

}  // namespace
