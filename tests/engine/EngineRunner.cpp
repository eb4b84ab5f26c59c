// A second host process for the engine: loads the Worklane.dll named by its
// first argument, runs the script named by its second in quiet mode for a
// window of its own, and ends with WM_TASK_DONE's WPARAM as its exit code
// (100: the engine did not start, 101: no notice within a minute). The
// tests start it to have a run they can kill, or one running beside theirs.
#include "engine/Worklane.h"

#include <stdlib.h>

namespace {

struct OwnerObject {
    virtual ~OwnerObject() = default;
    HWND hwnd = nullptr;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (__argc < 3)
        return 100;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = "KyEngineRunner";
    RegisterClassA(&wc);
    OwnerObject owner;
    owner.hwnd = CreateWindowExA(0, wc.lpszClassName, "Engine runner", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                                 nullptr, instance, nullptr);
    HMODULE engine = LoadLibraryA(__argv[1]);
    auto exec = engine ? reinterpret_cast<PFN_EXECTASK>(reinterpret_cast<void*>(GetProcAddress(engine, kExecTaskExport)))
                       : nullptr;
    if (!owner.hwnd || !exec || !exec(__argv[2], kExecQuiet, &owner))
        return 100;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 60000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_TASK_DONE)
                return static_cast<int>(msg.wParam);
            DispatchMessageA(&msg);
        }
    }
    return 101;
}
