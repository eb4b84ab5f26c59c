// A second program for the skin tests: one window, at the position given
// on the command line ("x y"), that takes the activation away from the
// tests' windows. It ends by itself after 60 s at the latest.
#include <windows.h>
#include <cstdlib>

namespace {

LRESULT CALLBACK PeerProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_TIMER:
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hWnd, msg, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int)
{
    char* rest = lpCmdLine;
    const int x = static_cast<int>(std::strtol(rest, &rest, 10));
    const int y = static_cast<int>(std::strtol(rest, &rest, 10));

    WNDCLASSA wc = {};
    wc.lpfnWndProc = PeerProc;
    wc.hInstance = hInstance;
    wc.hbrBackground = CreateSolidBrush(RGB(30, 160, 60));
    wc.lpszClassName = "SkinPeer";
    RegisterClassA(&wc);
    HWND hWnd = CreateWindowExA(0, "SkinPeer", "SkinPeer", WS_POPUP | WS_VISIBLE, x, y, 160, 100, nullptr, nullptr,
                                hInstance, nullptr);
    if (!hWnd)
        return 1;
    SetForegroundWindow(hWnd);
    SetTimer(hWnd, 1, 60000, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
