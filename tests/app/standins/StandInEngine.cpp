// Test engines that keep the front end's contract in the simplest ways:
// posting the completion at once from ExecTask, or later from a thread of
// their own, one of them through a companion library it imports. Each
// records how it was called in C:\kytest\engine-call.txt.
// In quiet mode an engine built with STANDIN_REPORT first sends a text of
// another kind, which the front end must not take, then its report, the
// way the engine sends what it would have shown. STANDIN_LONG_REPORT makes
// that report far longer than the front end logs whole, with its reason
// and what was undone at its end, as the engine writes them.
#include "engine/Worklane.h"

#include <cstdio>
#include <string>

#ifdef STANDIN_COMPANION
// From the companion library beside the engine, bound when the engine loads.
extern "C" __declspec(dllimport) int __cdecl CompanionMode();
#endif

namespace {

HMODULE g_self = nullptr;

void Record(const char* script, int mode, bool ownerOk)
{
    FILE* f = fopen("C:\\kytest\\engine-call.txt", "w");
    if (!f)
        return;
    fprintf(f, "%s|%d|%d", script, mode, ownerOk ? 1 : 0);
    fclose(f);
}

#ifdef STANDIN_LONG_REPORT
std::string LongReport()
{
    std::string text = "The setup script could not be carried out.\r\nScript: Install.xml\r\n";
    for (int i = 0; i < 3000; ++i)
        text += "Step " + std::to_string(i) + ": copied C:\\kytest\\quietrun\\payload\\file-" +
                std::to_string(i) + ".dat\r\n";
    return text + "Reason: There is not enough space on the disk. (error 112)\r\n"
                  "The changes the setup had made were undone.";
}
#define STANDIN_REPORT LongReport().c_str()
#endif

#ifdef STANDIN_REPORT
void Send(HWND hWnd, ULONG_PTR tag, const char* text)
{
    COPYDATASTRUCT data = {tag, static_cast<DWORD>(lstrlenA(text) + 1), const_cast<char*>(text)};
    SendMessageA(hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}
#endif

#ifndef STANDIN_NO_EXPORT
void Finish(HWND hWnd, int mode)
{
#ifdef STANDIN_REPORT
    if (mode == kExecQuiet) {
        Send(hWnd, kEngineReportTag + 1, "stray text of another kind");
        Send(hWnd, kEngineReportTag, STANDIN_REPORT);
    }
#else
    (void)mode;
#endif
    PostMessageA(hWnd, WM_TASK_DONE, STANDIN_WPARAM, 0);
}
#endif

#ifdef STANDIN_THREAD
struct Job { HWND hWnd; int mode; };

DWORD WINAPI Worker(void* p)
{
    Job* job = static_cast<Job*>(p);
    Sleep(STANDIN_DELAY_MS);
    Finish(job->hWnd, job->mode);
    delete job;
    return 0;
}
#endif

}  // namespace

BOOL WINAPI DllMain(HINSTANCE hinst, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_self = hinst;
        DisableThreadLibraryCalls(hinst);
    }
    return TRUE;
}

#ifndef STANDIN_NO_EXPORT
extern "C" __declspec(dllexport) int __cdecl ExecTask(char* pszScript, int nMode, void* pOwner)
{
    HWND hWnd = OwnerWindowOf(pOwner);
#ifdef STANDIN_COMPANION
    // The mode recorded is the one the companion gives back.
    nMode = nMode == 1 ? CompanionMode() : 0;
#endif
    Record(pszScript, nMode, hWnd != nullptr);
    if (!hWnd)
        return 0;
#ifdef STANDIN_THREAD
    // The thread outlives ExecTask: pin the library so that the front end's
    // release cannot unmap the code it runs.
    HMODULE pinned = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&Worker), &pinned);
    HANDLE h = CreateThread(nullptr, 0, Worker, new Job{hWnd, nMode}, 0, nullptr);
    if (h)
        CloseHandle(h);
#else
    Finish(hWnd, nMode);
#endif
    return 1;
}
#else
// An entry of another name: the front end must not find "ExecTask".
extern "C" __declspec(dllexport) int __cdecl RunScript(char* pszScript, int nMode, void* pOwner)
{
    Record(pszScript, nMode, OwnerWindowOf(pOwner) != nullptr);
    return 0;
}
#endif
