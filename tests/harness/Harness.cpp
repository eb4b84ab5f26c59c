/*
 * Drives a program from outside, as a user would, and reads back what it did. A test typically
 * stages a folder and registry values, starts or attaches to a process, finds its windows by
 * process id and title, and sends mouse and keyboard input through xdotool on the X display under
 * Wine. Waiting is done by polling in WaitFor and WaitExit, which pump this thread's messages
 * between checks so that its own windows keep answering. Results come back as screen pixels,
 * registry values, shortcut contents and log messages. Many helpers report failure only through an
 * empty or null result, or not at all, so tests must check the outcome.
 */
#include "tests/harness/Harness.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

namespace harness {

namespace {

// An empty string stays empty; a backslash added to it would name the root of the current drive.
std::string WithSlash(std::string s)
{
    if (!s.empty() && s.back() != '\\')
        s += '\\';
    return s;
}

}  // namespace

// ---- waiting -------------------------------------------------------------

void PumpFor(DWORD ms)
{
    // The unsigned difference stays right when the tick count wraps to zero. The loop tests the
    // time last, so even PumpFor(0) empties the queue once.
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

// The predicate runs on this thread and may be called many times, so it should be quick and
// repeatable.
bool WaitFor(const std::function<bool()>& pred, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (pred())
            return true;
        // One last check after the deadline catches a condition that came true during the final
        // pump.
        if (GetTickCount() - start >= timeoutMs)
            return pred();
        PumpFor(20);
    }
}

// ---- files ---------------------------------------------------------------

std::string DistDir() { return WithSlash(KY_DIST_DIR); }
std::string TestBinDir() { return WithSlash(KY_TESTBIN_DIR); }
std::string ShotsDir() { return WithSlash(KY_SHOTS_DIR); }

// Searches the folder instead of opening the file, so a file locked by another program still
// counts. Folders count too, wildcards match, and a path ending in a backslash is not found.
bool FileExists(const std::string& path)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(path.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    return true;
}

// Replaces an existing file. The folder must exist already; if the file cannot be created, nothing
// is written and nothing is reported.
void WriteFile(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD n = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
}

// A missing file and an empty one both give an empty string; use FileExists to tell them apart.
std::string ReadFile(const std::string& path)
{
    std::string out;
    // Sharing read, write and delete lets a log be read while the program still holds it open, and
    // does not stop that program from renaming it.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    char buf[65536];
    DWORD n = 0;
    // A successful read of zero bytes is the end of the file.
    while (::ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0)
        out.append(buf, n);
    CloseHandle(h);
    return out;
}

// Merges into an existing folder and overwrites files of the same name. Only the last level of the
// target is created, so its parent must exist; the recursion keeps to this by making a folder
// before its contents.
void CopyTree(const std::string& from, const std::string& to)
{
    CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((WithSlash(from) + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        std::string src = WithSlash(from) + name, dst = WithSlash(to) + name;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(src, dst);
        else
            CopyFileA(src.c_str(), dst.c_str(), FALSE);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

// Works depth first, because RemoveDirectoryA removes only an empty folder. A missing path is no
// error, and a file that is still in use stays behind, along with the folders above it.
void RemoveTree(const std::string& path)
{
    DWORD attr = GetFileAttributesA(path.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES)
        return;
    if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) {
        // DeleteFileA refuses read-only files, so the attribute is cleared first.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
        return;
    }
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((WithSlash(path) + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if (name != "." && name != "..")
                RemoveTree(WithSlash(path) + name);
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    // A drive's root stays: under Wine removing it would remove the Unix
    // folder the drive letter points at.
    if (!(path.size() <= 3 && path.size() >= 2 && path[1] == ':'))
        RemoveDirectoryA(path.c_str());
}

// Empties the folder left by an earlier run before filling it, so tests sharing a name do not see
// each other's files. The result ends in a backslash, ready for a file name to be appended.
std::string Stage(const std::string& name, bool withDist)
{
    CreateDirectoryA("C:\\kytest", nullptr);
    std::string dir = "C:\\kytest\\" + name;
    RemoveTree(dir);
    CreateDirectoryA(dir.c_str(), nullptr);
    if (withDist)
        CopyTree(DistDir(), dir);
    return WithSlash(dir);
}

// ---- registry ------------------------------------------------------------

namespace {

// Opens the key or creates it with its missing parents. The caller closes the handle, which is
// null on failure.
HKEY CreateKey(HKEY root, const char* key)
{
    HKEY h = nullptr;
    RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    return h;
}

void SetValue(HKEY root, const char* key, const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY h = CreateKey(root, key);
    if (!h)
        return;
    RegSetValueExA(h, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(h);
}

}  // namespace

void RegSetString(HKEY root, const char* key, const char* name, const std::string& value)
{
    // The size of a REG_SZ value includes its terminating zero, hence the one added.
    SetValue(root, key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

void RegSetBinary(HKEY root, const char* key, const char* name, const void* data, DWORD size)
{
    SetValue(root, key, name, REG_BINARY, data, size);
}

void RegSetDword(HKEY root, const char* key, const char* name, DWORD value)
{
    SetValue(root, key, name, REG_DWORD, &value, sizeof value);
}

// A missing key or value reads as an empty string, the same as a value that is empty.
std::string RegGetString(HKEY root, const char* key, const char* name)
{
    char buf[1024] = {};
    // One byte is held back so that the buffer stays terminated even if the value was stored
    // without its zero.
    DWORD size = sizeof buf - 1;
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return "";
    RegQueryValueExA(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(h);
    return buf;
}

// Returns the value as stored, so a string keeps its terminating zero in bytes. A value over 1024
// bytes does not fit and gives false; bytes is then left as it was.
bool RegGetRaw(HKEY root, const char* key, const char* name, DWORD& type, std::string& bytes)
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    char buf[1024];
    DWORD size = sizeof buf;
    LONG e = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(h);
    if (e != ERROR_SUCCESS)
        return false;
    bytes.assign(buf, size);
    return true;
}

// Loads the shortcut through COM. ok means that the file was loaded; a field whose getter fails
// keeps its initial value.
ShellLinkRead ReadShellLink(const std::string& path)
{
    ShellLinkRead out;
    // Succeeds also when this thread already has COM in the same mode, and that call too must be
    // balanced. If the thread uses another mode it fails, yet COM is usable, so the result decides
    // only about CoUninitialize.
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkA* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            WCHAR wide[MAX_PATH] = {};
            MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
            if (SUCCEEDED(file->Load(wide, STGM_READ))) {
                char buf[1024];
                out.ok = true;
                // The raw path keeps environment variables such as %windir% unexpanded, as the
                // shortcut stores them.
                if (SUCCEEDED(link->GetPath(buf, MAX_PATH, nullptr, SLGP_RAWPATH)))
                    out.target = buf;
                if (SUCCEEDED(link->GetArguments(buf, sizeof buf)))
                    out.arguments = buf;
                if (SUCCEEDED(link->GetWorkingDirectory(buf, MAX_PATH)))
                    out.workFolder = buf;
                if (SUCCEEDED(link->GetIconLocation(buf, MAX_PATH, &out.iconIndex)))
                    out.icon = buf;
                if (SUCCEEDED(link->GetDescription(buf, MAX_PATH)))
                    out.description = buf;
            }
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(init))
        CoUninitialize();
    return out;
}

// The second call removes the key itself should the first leave it. Both results are ignored, so a
// key that does not exist is fine.
void RegDeleteKeyTree(HKEY root, const char* key)
{
    RegDeleteTreeA(root, key);
    RegDeleteKeyA(root, key);
}

bool RegKeyExists(HKEY root, const char* key)
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// Clears the key first, so no value from an earlier test remains. Two nulls leave no key at all,
// and one null leaves just that value out; an empty string is not null and is written.
void SetProductValues(const char* version, const char* setupPath)
{
    RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kProductKey);
    if (!version && !setupPath)
        return;
    HKEY h = CreateKey(HKEY_LOCAL_MACHINE, kProductKey);
    if (h)
        RegCloseKey(h);
    if (version)
        RegSetString(HKEY_LOCAL_MACHINE, kProductKey, "Version", version);
    if (setupPath)
        RegSetString(HKEY_LOCAL_MACHINE, kProductKey, "SetupPath", setupPath);
}

// ---- processes and windows -----------------------------------------------

Process::~Process()
{
    // The process must be ended while its handle is still open, since Kill works through it.
    if (Running()) {
        Kill();
    }
    if (m_pi.hProcess) {
        CloseHandle(m_pi.hProcess);
        // A process taken over by Attach has no thread handle.
        if (m_pi.hThread)
            CloseHandle(m_pi.hThread);
    }
    CloseShellFolderWindows();
}

bool Process::Start(const std::string& exe, const std::string& args, const std::string& workDir)
{
    std::string dir = workDir;
    if (dir.empty()) {
        size_t slash = exe.find_last_of('\\');
        // Keeps the backslash: for C:\setup.exe the folder is C:\, whereas C: alone would mean the
        // current folder of that drive.
        dir = slash == std::string::npos ? "." : exe.substr(0, slash + 1);
    }
    // The quotes keep a path with spaces together as the first argument. args is appended as it
    // is, so the caller quotes inside it.
    std::string cmd = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
    std::vector<char> buf(cmd.begin(), cmd.end());
    buf.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    return CreateProcessA(exe.c_str(), buf.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &m_pi)
        != FALSE;
}

// Takes over a process started by something else, and refuses if this object already holds one.
// The rights asked for cover waiting, Kill and ExitCode.
bool Process::Attach(DWORD pid)
{
    if (m_pi.hProcess)
        return false;
    m_pi.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pid);
    if (!m_pi.hProcess)
        return false;
    m_pi.dwProcessId = pid;
    return true;
}

bool Process::WaitExit(DWORD timeoutMs)
{
    // With no process there is nothing to wait for, which counts as having exited.
    if (!m_pi.hProcess)
        return true;
    DWORD start = GetTickCount();
    for (;;) {
        // Polls with a zero timeout instead of blocking, so that messages sent to this thread's
        // windows are answered; a program waiting on such an answer could otherwise not exit.
        if (WaitForSingleObject(m_pi.hProcess, 0) == WAIT_OBJECT_0)
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return false;
        PumpFor(10);
    }
}

// Asks the handle and not the exit code, because a program may itself exit with the value of
// STILL_ACTIVE (259).
bool Process::Running() const
{
    return m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT;
}

// Gives STILL_ACTIVE both while the program runs and when there is no process, so wait for the
// exit before comparing.
DWORD Process::ExitCode() const
{
    DWORD code = STILL_ACTIVE;
    if (m_pi.hProcess)
        GetExitCodeProcess(m_pi.hProcess, &code);
    return code;
}

void Process::Kill()
{
    if (!Running())
        return;
    TerminateProcess(m_pi.hProcess, 99);
    // TerminateProcess only starts the ending; the wait lets the files and windows of the process
    // go before the test continues.
    WaitForSingleObject(m_pi.hProcess, 5000);
}

namespace {

// Carries the filter into the EnumWindows callback and the matches out. A null className accepts
// any class.
struct EnumCtx {
    DWORD pid;
    const char* className;
    std::vector<HWND> found;
};

// Returns TRUE for windows it skips as well, because FALSE would stop the enumeration.
BOOL CALLBACK CollectWindows(HWND h, LPARAM lp)
{
    EnumCtx* ctx = reinterpret_cast<EnumCtx*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != ctx->pid || !IsWindowVisible(h))
        return TRUE;
    if (ctx->className && ClassName(h) != ctx->className)
        return TRUE;
    ctx->found.push_back(h);
    return TRUE;
}

}  // namespace

// Finds visible top-level windows, dialogs among them, but not the controls inside them.
std::vector<HWND> Process::Windows(const char* className) const
{
    EnumCtx ctx{m_pi.dwProcessId, className, {}};
    EnumWindows(CollectWindows, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

// Lists the windows afresh at each poll and takes the first whose text matches exactly; null text
// accepts any visible window. The result is null after the timeout.
HWND Process::WaitWindow(const char* text, DWORD timeoutMs) const
{
    HWND found = nullptr;
    WaitFor([&] {
        for (HWND h : Windows()) {
            if (!text || WindowText(h) == text) {
                found = h;
                return true;
            }
        }
        return false;
    }, timeoutMs);
    return found;
}

std::string ProcessImage(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return std::string();
    char image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    // size goes in as the capacity of the buffer and comes back as the length without the
    // terminating zero.
    bool ok = QueryFullProcessImageNameA(process, 0, image, &size) != FALSE;
    CloseHandle(process);
    return ok ? std::string(image, size) : std::string();
}

std::string WindowText(HWND hWnd)
{
    // Zeroed so that a window that does not answer in time reads as empty text. Longer text is cut
    // at 4095 bytes.
    char buf[4096] = {};
    // WM_GETTEXT works across processes, also for windows that are busy.
    SendMessageTimeoutA(hWnd, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000,
                        nullptr);
    buf[sizeof buf - 1] = '\0';
    return buf;
}

std::string ClassName(HWND hWnd)
{
    char buf[256] = {};
    GetClassNameA(hWnd, buf, sizeof buf);
    return buf;
}

RECT WindowRect(HWND hWnd)
{
    RECT r{};
    GetWindowRect(hWnd, &r);
    return r;
}

// A control counts as shown only if its parents are visible too. A null handle, as GetDlgItem
// gives for a missing control, is not shown.
bool IsShown(HWND hWnd)
{
    return hWnd && IsWindowVisible(hWnd);
}

std::string MessageBoxText(HWND hBox)
{
    // The message of a system message box is in its static control with the id 0xFFFF.
    return WindowText(GetDlgItem(hBox, 0xFFFF));
}

namespace {

BOOL CALLBACK CollectFolderWindows(HWND h, LPARAM lp)
{
    std::string cls = ClassName(h);
    if (cls == "ExplorerWClass" || cls == "CabinetWClass")
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
    return TRUE;
}

}  // namespace

// Ends the processes that own folder windows anywhere on the desktop, whoever opened them. The
// handles are collected first, so windows are not destroyed in the middle of the enumeration. If
// one process owns two of them, the second handle is dead by its turn and is skipped.
void CloseShellFolderWindows()
{
    std::vector<HWND> windows;
    EnumWindows(CollectFolderWindows, reinterpret_cast<LPARAM>(&windows));
    for (HWND h : windows) {
        DWORD pid = 0;
        GetWindowThreadProcessId(h, &pid);
        HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (p) {
            TerminateProcess(p, 0);
            WaitForSingleObject(p, 3000);
            CloseHandle(p);
        }
    }
}

// ---- real input ----------------------------------------------------------

namespace {

// Wine starts Unix programs through CreateProcess but hands back no
// waitable handle for them, so the command touches a flag file when it is
// done and the harness waits for that file.
void Xdotool(const std::string& args)
{
    // Process id and counter make a new flag name for each call, so a flag left by an earlier
    // command cannot end this wait too soon.
    static int s_seq = 0;
    char flag[MAX_PATH];
    wsprintfA(flag, "/tmp/kyharness-%lu-%d.done", GetCurrentProcessId(), ++s_seq);
    // The semicolon makes touch run even if xdotool fails, so a failed command does not cost the
    // full timeout. args stands inside double quotes and must contain none.
    std::string cmd = "/bin/sh -c \"xdotool " + args + " >/dev/null 2>&1; touch " + flag + "\"";
    std::vector<char> buf(cmd.begin(), cmd.end());
    buf.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, buf.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return;
    if (pi.hProcess) CloseHandle(pi.hProcess);
    if (pi.hThread) CloseHandle(pi.hThread);
    // Z: is the Unix root, so /tmp/a.done is looked for as Z:\tmp\a.done.
    std::string winFlag = std::string("Z:") + flag;
    for (char& c : winFlag)
        if (c == '/') c = '\\';
    WaitFor([&] { return FileExists(winFlag); }, 5000);
    DeleteFileA(winFlag.c_str());
    // Let the X events reach the Wine programs' queues.
    PumpFor(60);
}

std::string Num(int v) { return std::to_string(v); }

}  // namespace

void MouseMove(int x, int y) { Xdotool("mousemove " + Num(x) + " " + Num(y)); }
void MouseDown(int button) { Xdotool("mousedown " + Num(button)); }
void MouseUp(int button) { Xdotool("mouseup " + Num(button)); }
void Click(int x, int y, int button) { Xdotool("mousemove " + Num(x) + " " + Num(y) + " click " + Num(button)); }
// The 80 ms between the clicks is well inside the platform's default double-click time of 500 ms.
void DoubleClick(int x, int y) { Xdotool("mousemove " + Num(x) + " " + Num(y) + " click --repeat 2 --delay 80 1"); }

// The stop halfway gives the program a move with the button down before the final one: from 10,10
// to 110,50 it passes 60,30. Each step waits for its own command, which keeps them in order.
void Drag(int fromX, int fromY, int toX, int toY)
{
    MouseMove(fromX, fromY);
    MouseDown(1);
    MouseMove((fromX + toX) / 2, (fromY + toY) / 2);
    MouseMove(toX, toY);
    MouseUp(1);
}

void Key(const char* keysym) { Xdotool(std::string("key ") + keysym); }

// Real input goes to whatever lies at that point of the screen, so the window must be in view and
// uncovered at its centre.
void ClickCenter(HWND hWnd)
{
    RECT r = WindowRect(hWnd);
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void Focus(HWND hWnd)
{
    // Wine keeps each top-level window's X window id as a window property.
    auto xid = reinterpret_cast<ULONG_PTR>(GetPropA(hWnd, "__wine_x11_whole_window"));
    // Without an X window id the request goes through the platform, which may decline to change
    // the foreground window.
    if (xid)
        Xdotool("windowfocus --sync " + std::to_string(xid));
    else
        SetForegroundWindow(hWnd);
}

// ---- pixels --------------------------------------------------------------

Shot::Shot(const RECT& r)
    : m_cx(r.right - r.left), m_cy(r.bottom - r.top)
{
    // An empty or inverted rectangle gives a shot without pixels, for which At returns CLR_INVALID
    // everywhere.
    if (m_cx <= 0 || m_cy <= 0) {
        m_cx = m_cy = 0;
        return;
    }
    m_px.assign(static_cast<size_t>(m_cx) * static_cast<size_t>(m_cy), 0);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = m_cx;
    // A negative height stores the top row first, the order in which At indexes m_px.
    bi.bmiHeader.biHeight = -m_cy;
    bi.bmiHeader.biPlanes = 1;
    // At 32 bits rows need no padding, so the whole picture can be copied in one block.
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, m_cx, m_cy, screen, r.left, r.top, SRCCOPY);
    // GDI may batch drawing calls; the copy must be finished before the bits are read directly.
    GdiFlush();
    memcpy(m_px.data(), bits, m_px.size() * sizeof(DWORD));
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

COLORREF Shot::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_cx || y >= m_cy)
        return CLR_INVALID;
    DWORD p = m_px[static_cast<size_t>(y) * static_cast<size_t>(m_cx) + static_cast<size_t>(x)];
    // The pixel holds 0x00RRGGBB but a COLORREF is 0x00BBGGRR: 0x00FF8000 comes back as
    // 0x000080FF.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

void Shot::Save(const std::string& name) const
{
    // A name containing a backslash is used as a path; a plain name goes into the shots folder.
    std::string path = name.find('\\') == std::string::npos ? ShotsDir() + name : name;
    // Rows are padded to four bytes: 10 pixels are 30 bytes, stored as 32.
    DWORD stride = (static_cast<DWORD>(m_cx) * 3 + 3) & ~3u;
    DWORD imageSize = stride * static_cast<DWORD>(m_cy);
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + imageSize;
    ih.biSize = sizeof ih;
    ih.biWidth = m_cx;
    ih.biHeight = m_cy;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = imageSize;
    std::string bytes(reinterpret_cast<const char*>(&fh), sizeof fh);
    bytes.append(reinterpret_cast<const char*>(&ih), sizeof ih);
    std::string row(stride, '\0');
    // A positive height in the header means that the bottom row comes first.
    for (int y = m_cy - 1; y >= 0; --y) {
        for (int x = 0; x < m_cx; ++x) {
            COLORREF c = At(x, y);
            row[static_cast<size_t>(x) * 3] = static_cast<char>(GetBValue(c));
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>(GetGValue(c));
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>(GetRValue(c));
        }
        bytes += row;
    }
    WriteFile(path, bytes);
}

// Captures the screen anew at each call. To compare several pixels of one moment, take a Shot.
COLORREF ScreenPixel(int x, int y)
{
    RECT r{x, y, x + 1, y + 1};
    return Shot(r).At(0, 0);
}

// ---- the process log -----------------------------------------------------

std::vector<std::string> LogLines(const std::string& logPath)
{
    std::vector<std::string> lines;
    std::string text = ReadFile(logPath);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        // Text after the last line break is kept as a line, as when the program is still writing.
        // A break at the very end adds no empty line, but blank lines in between are kept.
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

std::vector<std::string> LogMessages(const std::string& logPath)
{
    std::vector<std::string> messages;
    for (const std::string& line : LogLines(logPath)) {
        // "s.mmm MM/DD/YYYY hh:mm:ss  message": the header holds exactly two
        // single spaces before the two that end it.
        size_t p = line.find(' ');
        // Finds the space after the seconds, then the one after the date, then the first double
        // space, which ends the header. Double spaces inside the message come later and do no
        // harm. A line where a step fails is kept whole, so messages and lines share their
        // indices.
        p = p == std::string::npos ? p : line.find(' ', p + 1);
        p = p == std::string::npos ? p : line.find("  ", p + 1);
        messages.push_back(p == std::string::npos ? line : line.substr(p + 2));
    }
    return messages;
}

// Compares whole messages, not parts of them. Passing the last result plus one as from finds the
// next occurrence and so checks order; a negative from starts at 0, and one past the end gives -1.
int FindMessage(const std::vector<std::string>& messages, const std::string& text, int from)
{
    for (size_t i = static_cast<size_t>(from < 0 ? 0 : from); i < messages.size(); ++i)
        if (messages[i] == text)
            return static_cast<int>(i);
    return -1;
}

}  // namespace harness
