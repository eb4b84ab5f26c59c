/*
 * Hands a heap-allocated request to a short-lived thread, which makes the shell call and frees it.
 */
#include "app/ShellRequest.h"
#include "framework/CString.h"

#include <shellapi.h>

namespace {

struct OpenRequest {
    HWND hOwner;
    CString folder;
};

DWORD WINAPI MakeOpenRequest(void* param)
{
    OpenRequest* request = static_cast<OpenRequest*>(param);
    ShellExecuteA(request->hOwner, "open", request->folder, nullptr, nullptr, SW_HIDE);
    delete request;
    return 0;
}

}  // namespace

void OpenHiddenAside(HWND hOwner, const char* folder)
{
    OpenRequest* request = new OpenRequest{hOwner, CString(folder)};
    HANDLE hThread = CreateThread(nullptr, 0, MakeOpenRequest, request, 0, nullptr);
    if (hThread) {
        CloseHandle(hThread);
        return;
    }
    // No thread took over the request, so it is still owned here; MakeOpenRequest deletes it on
    // this path too.
    MakeOpenRequest(request);
}
