// Worklane.dll: carries out one setup script on a thread of its own and
// tells the front end's main window when it has finished.
#include "engine/Worklane.h"

#include "engine/ProgressWindow.h"
#include "engine/Script.h"
#include "engine/Steps.h"

#include <new>

namespace {

using namespace worklane;

struct Launch {
    std::string script;
    HWND owner;
    HMODULE self;
};

void Report(HWND owner, const std::string& product, const std::string& scriptPath, const Failure& failure)
{
    MessageBoxA(owner, FailureText(scriptPath, failure).c_str(), FailureCaption(product).c_str(),
                MB_OK | MB_ICONERROR);
}

// Checks the whole script, then carries it out step by step on the
// progress window's work thread; the first failure stops the run after the
// user has been told, and so does the user's Cancel, without a message.
// WM_TASK_DONE's WPARAM.
DWORD RunScript(const Launch& launch)
{
    Script script;
    Failure failure;
    try {
        if (!ReadScript(launch.script, script, failure)) {
            Report(launch.owner, script.product, script.path.empty() ? launch.script : script.path, failure);
            return kTaskFailed;
        }
        ProgressWindow progress(launch.self, launch.owner, script.product);
        bool done = progress.Run([&](StepObserver& observer) {
            ULONGLONG total = 0;
            for (const Step& step : script.steps)
                total += StepUnits(step);
            observer.Phase(script.product, total, true);
            for (const Step& step : script.steps) {
                observer.Item(DescribeStep(step));
                if (!RunStep(step, observer, failure))
                    return false;
            }
            return true;
        });
        if (done)
            return kTaskDone;
        if (progress.Cancelled())
            return kTaskCancelled;
        Report(launch.owner, script.product, script.path, failure);
        return kTaskFailed;
    } catch (const std::bad_alloc&) {
        MessageBoxA(launch.owner, "There was not enough memory to carry out the setup script.",
                    "Setup", MB_OK | MB_ICONERROR);
        return kTaskFailed;
    }
}

// The worker's last three calls are chained through return addresses, so
// that no instruction of this module runs once its reference is dropped:
// FreeLibrary(self) may unmap it (the front end may have freed its own
// reference long ago), and the front end, woken by the posted notice, may
// free and delete the file at once. On i686 stdcall each callee pops its
// own arguments, so one hand-built frame serves all three:
//   [esp]      PostMessageA   FreeLibrary's return address
//   [esp+4]    self           FreeLibrary's argument
//   [esp+8]    ExitThread     PostMessageA's return address
//   [esp+12]   owner, WM_TASK_DONE, result, 0   PostMessageA's arguments
//   [esp+28]   0              ExitThread's return address, never used
//   [esp+32]   result         ExitThread's argument
// The addresses come from GetProcAddress so that none of them is a stub
// inside this module.
[[noreturn]] void LeaveEngine(HMODULE self, HWND owner, DWORD result)
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    HMODULE user = GetModuleHandleA("user32.dll");
    auto freeLibrary = reinterpret_cast<DWORD_PTR>(GetProcAddress(kernel, "FreeLibrary"));
    auto exitThread = reinterpret_cast<DWORD_PTR>(GetProcAddress(kernel, "ExitThread"));
    auto postMessage = reinterpret_cast<DWORD_PTR>(GetProcAddress(user, "PostMessageA"));
    DWORD_PTR frame[9] = {
        postMessage, reinterpret_cast<DWORD_PTR>(self), exitThread, reinterpret_cast<DWORD_PTR>(owner),
        WM_TASK_DONE, result, 0, 0, result,
    };
    asm volatile(
        "movl %0, %%esp\n\t"
        "jmp *%1"
        :
        : "r"(frame), "r"(freeLibrary)
        : "memory");
    __builtin_unreachable();
}

DWORD WINAPI Worker(void* parameter)
{
    auto* launch = static_cast<Launch*>(parameter);
    HWND owner = launch->owner;
    HMODULE self = launch->self;
    DWORD result = kTaskFailed;
    try {
        result = RunScript(*launch);
    } catch (...) {
        result = kTaskFailed;
    }
    delete launch;
    LeaveEngine(self, owner, result);
}

}  // namespace

// Thread notices are of no use here, and a thread that ends after the
// module is gone must not be routed into it.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
    return TRUE;
}

// The front end's window is found through its main dialog object: the
// HWND member right after the virtual table pointer (OwnerWindowOf). A
// pointer whose slot holds no window of the calling thread starts nothing.
// nMode is always 1 and is not consulted. The script path is copied here:
// its buffer stays the front end's. The worker holds a reference of its
// own to this module for the whole run, so the front end may free its
// reference at any time.
extern "C" int __cdecl ExecTask(char* pszScript, int /*nMode*/, void* pOwner)
{
    HWND owner = OwnerWindowOf(pOwner);
    if (!owner)
        return 0;
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ExecTask), &self))
        return 0;
    Launch* launch = nullptr;
    try {
        launch = new Launch{pszScript ? pszScript : "", owner, self};
    } catch (...) {
        FreeLibrary(self);
        return 0;
    }
    HANDLE thread = CreateThread(nullptr, 0, Worker, launch, 0, nullptr);
    if (!thread) {
        delete launch;
        FreeLibrary(self);
        return 0;
    }
    CloseHandle(thread);
    return 1;
}
