#include "tests/hardening/HardeningSupport.h"

#include <vector>

namespace hardening {

bool Responsive(HWND hWnd, DWORD timeoutMs)
{
    DWORD_PTR result = 0;
    return IsWindow(hWnd) &&
           SendMessageTimeoutA(hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result) != 0;
}

SIZE WindowSize(HWND hWnd)
{
    RECT r = harness::WindowRect(hWnd);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

bool HasRegion(HWND hWnd)
{
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    int kind = GetWindowRgn(hWnd, rgn);
    DeleteObject(rgn);
    return kind != ERROR;
}

bool InRegion(HWND hWnd, int x, int y)
{
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    bool inside = GetWindowRgn(hWnd, rgn) != ERROR && PtInRegion(rgn, x, y);
    DeleteObject(rgn);
    return inside;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value)
    : m_name(name), m_had(false)
{
    std::vector<char> old(32768);
    DWORD n = GetEnvironmentVariableA(name, old.data(), static_cast<DWORD>(old.size()));
    if (n > 0 && n < old.size()) {
        m_had = true;
        m_old.assign(old.data(), n);
    }
    SetEnvironmentVariableA(name, value.c_str());
}

ScopedEnv::~ScopedEnv()
{
    SetEnvironmentVariableA(m_name.c_str(), m_had ? m_old.c_str() : nullptr);
}

bool CloseMain(SetupRun& run, DWORD timeoutMs)
{
    if (run.Window())
        PostMessageA(run.Window(), WM_CLOSE, 0, 0);
    return run.WaitExit(timeoutMs) && run.Proc().ExitCode() == 0;
}

}  // namespace hardening
