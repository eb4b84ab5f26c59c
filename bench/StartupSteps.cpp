// The setup window's start-up calls, each timed once in this fresh process
// in the order the window makes them while it initialises. The window
// exists before its initialisation runs, so a hidden popup of the same size
// is created first: the system's first-window costs are then not charged
// to the calls after it. Then what the window's first paint adds: the four
// see-through buttons copy the window's pixels under them from the screen.
// Last, the two calls the window no longer makes before its first paint:
// the rich edit library (loaded with the license dialog) and the shell's
// request for the fonts folder (made at the first timer message, once the
// window has painted).
//
//   StartupSteps <skin bmp> <result file>
//
// The result file gets one "key=milliseconds" line per step. The folder the
// shell opens for the fonts request is ended by whoever started this
// program (it is a process of its own).
#include "app/ExitRules.h"
#include "bench/BenchSupport.h"
#include "controls/CSkinButton.h"
#include "skin/SkinOutline.h"
#include "framework/CRichEditCtrl.h"
#include "framework/CWinApp.h"
#include "res/resource.h"
#include "support/CProcessLog.h"
#include "support/LibrarySearch.h"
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

    // The main window's four buttons: faces (with their masks) and pointer.
    {
        CSkinButton buttons[4];
        const UINT faces[4][2] = {{IDB_CLOSE_HOT, IDB_CLOSE_REST}, {IDB_INSTALL_HOT, IDB_INSTALL_REST},
                                  {IDB_UNINSTALL_HOT, IDB_UNINSTALL_REST}, {IDB_REPAIR_HOT, IDB_REPAIR_REST}};
        t = bench::NowMs();
        for (int i = 0; i < 4; ++i) {
            buttons[i].LoadFaces(faces[i][0], kKeyRed, faces[i][1], kKeyRed);
            buttons[i].SetPointer(IDC_HAND_POINTER);
        }
        AddLine(text, "faces", bench::NowMs() - t);
    }

    // The skin on the screen, then the pixels under each of the four buttons
    // copied from it the way a see-through button's first draw does.
    if (hWnd && hSkin) {
        ShowWindow(hWnd, SW_SHOWNA);
        HDC hdcWnd = GetDC(hWnd);
        HDC hdcSkin = CreateCompatibleDC(hdcWnd);
        HGDIOBJ old = SelectObject(hdcSkin, hSkin);
        BitBlt(hdcWnd, 0, 0, 640, 480, hdcSkin, 0, 0, SRCCOPY);
        ReleaseDC(hWnd, hdcWnd);
        GdiFlush();
        const POINT at[4] = {{539, 446}, {14, 414}, {173, 414}, {93, 414}};
        t = bench::NowMs();
        for (const POINT& p : at) {
            HDC hdcParent = GetDC(hWnd);
            HDC hdcUnder = CreateCompatibleDC(hdcParent);
            HBITMAP hUnder = CreateCompatibleBitmap(hdcParent, 84, 33);
            HGDIOBJ oldUnder = SelectObject(hdcUnder, hUnder);
            BitBlt(hdcUnder, 0, 0, 84, 33, hdcParent, p.x, p.y, SRCCOPY);
            SelectObject(hdcUnder, oldUnder);
            DeleteObject(hUnder);
            DeleteDC(hdcUnder);
            ReleaseDC(hWnd, hdcParent);
        }
        AddLine(text, "capture", bench::NowMs() - t);
        SelectObject(hdcSkin, old);
        DeleteDC(hdcSkin);
    }

    t = bench::NowMs();
    AfxInitRichEdit(LoadSystemLibrary);
    AddLine(text, "richedit", bench::NowMs() - t);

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
