// Test harness for driving the real programs under Wine from a test
// executable that runs in the same prefix: staging folders, registry
// values, processes and their windows, real pointer and key input (through
// xdotool on the tests' own X display), and pixels read back from the screen.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace harness {

// ---- waiting -------------------------------------------------------------
// Polls pred every 20 ms (pumping this thread's messages) until it holds or
// timeoutMs passes. Returns whether it held.
bool WaitFor(const std::function<bool()>& pred, DWORD timeoutMs);
// Pumps this thread's messages for ms milliseconds.
void PumpFor(DWORD ms);

// ---- files ---------------------------------------------------------------
std::string DistDir();            // build\dist, ending with a backslash
std::string TestBinDir();         // build\tests, ending with a backslash
std::string ShotsDir();           // build\screenshots, ending with a backslash
bool FileExists(const std::string& path);   // a file or a folder
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
void CopyTree(const std::string& from, const std::string& to);   // folders
void RemoveTree(const std::string& path);
// A fresh folder C:\kytest\<name>\ holding a copy of build\dist (or empty
// when withDist is false). Returns it with a trailing backslash.
std::string Stage(const std::string& name, bool withDist = true);

// ---- registry (HKLM "SOFTWARE\tamboril" and others) ------------------------
constexpr const char* kProductKey = "SOFTWARE\\tamboril";
void RegSetString(HKEY root, const char* key, const char* name, const std::string& value);
void RegSetBinary(HKEY root, const char* key, const char* name, const void* data, DWORD size);
void RegSetDword(HKEY root, const char* key, const char* name, DWORD value);
// A string value's text, or empty when the key or value is missing.
std::string RegGetString(HKEY root, const char* key, const char* name);
// A value's type and raw bytes; false when the key or value is missing.
bool RegGetRaw(HKEY root, const char* key, const char* name, DWORD& type, std::string& bytes);
void RegDeleteKeyTree(HKEY root, const char* key);
bool RegKeyExists(HKEY root, const char* key);
// Sets or clears (null) the product's two values; a fresh key each time.
void SetProductValues(const char* version, const char* setupPath);

// ---- shell links -----------------------------------------------------------
// A .lnk file read back through the shell's own link object.
struct ShellLinkRead {
    bool ok = false;  // the shell could load the file as a link
    std::string target, arguments, workFolder, icon, description;
    int iconIndex = 0;
};
ShellLinkRead ReadShellLink(const std::string& path);

// ---- processes and windows -----------------------------------------------
class Process {
public:
    Process() = default;
    ~Process();   // ends the process if it still runs (bounded)
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts exe with an optional argument text, in workDir (default: the
    // exe's folder). Standard handles are not inherited.
    bool Start(const std::string& exe, const std::string& args = "", const std::string& workDir = "");
    // Takes over a process that someone else started (the shell, another
    // program), to wait for it and end it like one started here.
    bool Attach(DWORD pid);
    bool WaitExit(DWORD timeoutMs);
    bool Running() const;
    DWORD ExitCode() const;
    DWORD Pid() const { return m_pi.dwProcessId; }
    HANDLE Handle() const { return m_pi.hProcess; }
    void Kill();
    // The first visible top-level window of this process with that text
    // (null text: any), waiting up to timeoutMs.
    HWND WaitWindow(const char* text, DWORD timeoutMs) const;
    // Visible top-level windows of this process of a class (e.g. "#32770").
    std::vector<HWND> Windows(const char* className = nullptr) const;

private:
    PROCESS_INFORMATION m_pi{};
};

// The full path of a running process's program file, or empty.
std::string ProcessImage(DWORD pid);
std::string WindowText(HWND hWnd);
std::string ClassName(HWND hWnd);
RECT WindowRect(HWND hWnd);
bool IsShown(HWND hWnd);          // IsWindowVisible
// The text of a message box's message (its static control 0xFFFF).
std::string MessageBoxText(HWND hBox);
// Ends folder windows that the shell opened for programs under test
// (a folder opened with SW_HIDE still shows a window under Wine).
void CloseShellFolderWindows();

// ---- real input through the X server ------------------------------------
// Each call runs xdotool and waits (bounded) until it has finished.
void MouseMove(int x, int y);               // screen coordinates
void MouseDown(int button = 1);
void MouseUp(int button = 1);
void Click(int x, int y, int button = 1);
void DoubleClick(int x, int y);
void Drag(int fromX, int fromY, int toX, int toY);
void Key(const char* keysym);               // e.g. "Escape", "Return"
void ClickCenter(HWND hWnd);
// Gives the X focus to a window (no window manager here).
void Focus(HWND hWnd);

// ---- pixels --------------------------------------------------------------
// A copy of a screen rectangle, 32-bit BGRX, top-down.
class Shot {
public:
    explicit Shot(const RECT& screenRect);
    explicit Shot(HWND hWnd) : Shot(WindowRect(hWnd)) {}
    COLORREF At(int x, int y) const;   // relative to the rectangle
    int Width() const { return m_cx; }
    int Height() const { return m_cy; }
    // Writes a 24-bit BMP; a relative name goes into ShotsDir().
    void Save(const std::string& name) const;

private:
    int m_cx = 0, m_cy = 0;
    std::vector<DWORD> m_px;
};
COLORREF ScreenPixel(int x, int y);

// ---- the process log -----------------------------------------------------
// The messages of a log file, in order: each line without its CR LF and
// without its time header (everything up to the two spaces that end it).
std::vector<std::string> LogMessages(const std::string& logPath);
// The whole lines, CR LF removed.
std::vector<std::string> LogLines(const std::string& logPath);
// Index of the first message equal to text at or after from; -1 if none.
int FindMessage(const std::vector<std::string>& messages, const std::string& text, int from = 0);

}  // namespace harness
