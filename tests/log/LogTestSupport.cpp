/*
 * Lets the log tests drive a separate writer program and look at what it leaves behind. A test
 * stages the writer in a folder, keeps in step with it through flag files, then checks line
 * headers, folder contents and the console window from outside. The console readers detach the
 * calling process from its own console and do not attach it again.
 */
#include "tests/log/LogTestSupport.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace logtest {

namespace {

// The writer program is built into the same folder as the tests.
std::string WriterExe()
{
    // The zeroed array is one byte longer than the size passed, so a path that is cut still ends
    // in a zero.
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH - 1);
    std::string path = self;
    return path.substr(0, path.find_last_of('\\') + 1) + "LogWriter.exe";
}

// Reads the digits at line[pos]: exactly width of them when width > 0,
// else one to ten. Their value goes to *value.
bool Digits(const std::string& line, size_t& pos, size_t width, unsigned long long* value)
{
    size_t start = pos;
    unsigned long long v = 0;
    // With width 0 the loop takes the whole run of digits, and a run over ten is refused only at
    // the end. pos moves even on failure, so a caller must stop at the first false.
    while (pos < line.size() && isdigit(static_cast<unsigned char>(line[pos])) && (width == 0 || pos - start < width)) {
        v = v * 10 + static_cast<unsigned>(line[pos] - '0');
        ++pos;
    }
    if (value)
        *value = v;
    return width ? pos - start == width : pos > start && pos - start <= 10;
}

bool Literal(const std::string& line, size_t& pos, const char* text)
{
    size_t n = strlen(text);
    if (line.compare(pos, n, text) != 0)
        return false;
    pos += n;
    return true;
}

// dir must end in a backslash, because the pattern and the subfolder names are appended directly.
// Names go out relative to the first folder, and a folder that cannot be opened adds nothing.
void ListInto(const std::string& dir, const std::string& prefix, std::vector<std::string>& out)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = fd.cFileName;
        // Following these two entries would recurse without end.
        if (name == "." || name == "..")
            continue;
        out.push_back(prefix + name);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListInto(dir + name + "\\", prefix + name + "\\", out);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

}  // namespace

std::string StageWriter(const std::string& name, const std::string& exeName, bool withLog)
{
    std::string dir = harness::Stage(name, false);
    CopyFileA(WriterExe().c_str(), (dir + exeName).c_str(), FALSE);
    if (withLog)
        CreateDirectoryA((dir + "Log").c_str(), nullptr);
    return dir;
}

// The flags get a folder of their own, so they do not show up in a listing of the writer's folder.
Sync::Sync(const std::string& name) : m_dir(harness::Stage(name + "-sync", false)) {}

bool Sync::Reached(const std::string& flag, DWORD timeoutMs) const
{
    return harness::WaitFor([&] { return harness::FileExists(Path(flag)); }, timeoutMs);
}

void Sync::Release(const std::string& flag) const
{
    // Only the file's existence counts as the signal, so it stays empty.
    harness::WriteFile(Path(flag), "");
}

// Returns where the message starts, or 0 when the line has no whole header; *ticks is then left
// alone. "3725.042 08/24/2005 14:03:07  " gives 30 and 3725042 ticks.
size_t HeaderLength(const std::string& line, DWORD* ticks)
{
    size_t pos = 0;
    unsigned long long seconds = 0, millis = 0;
    bool ok = Digits(line, pos, 0, &seconds) && Literal(line, pos, ".") && Digits(line, pos, 3, &millis)
        && Literal(line, pos, " ") && Digits(line, pos, 2, nullptr) && Literal(line, pos, "/")
        && Digits(line, pos, 2, nullptr) && Literal(line, pos, "/") && Digits(line, pos, 4, nullptr)
        && Literal(line, pos, " ") && Digits(line, pos, 2, nullptr) && Literal(line, pos, ":")
        && Digits(line, pos, 2, nullptr) && Literal(line, pos, ":") && Digits(line, pos, 2, nullptr)
        && Literal(line, pos, "  ");
    unsigned long long total = seconds * 1000 + millis;
    // Ticks are 32-bit milliseconds, so 4294967.295 is the highest time accepted.
    if (!ok || total > 0xFFFFFFFFull)
        return 0;
    if (ticks)
        *ticks = static_cast<DWORD>(total);
    return pos;
}

bool TicksWithin(DWORD ticks, DWORD from, DWORD to)
{
    // Unsigned differences keep this right when the tick count wraps: from 0xFFFFFFF0 to 0x10,
    // tick 5 gives 21 <= 32. Both ends are included.
    return ticks - from <= to - from;
}

bool LogMutexHeld()
{
    // Opening rather than creating means the question itself leaves no mutex behind. Success shows
    // that the mutex exists, not that a thread owns it.
    HANDLE h = OpenMutexA(SYNCHRONIZE, FALSE, "LogByQrv");
    if (!h)
        return false;
    CloseHandle(h);
    return true;
}

std::string ConsoleTitle(const std::string& logPath)
{
    return "LogFilePath - " + logPath;
}

HWND ConsoleWindow(const std::string& title)
{
    HWND h = FindWindowA(nullptr, title.c_str());
    // A hidden window counts as none, so WaitConsoleGone is satisfied by hiding as well as by
    // closing.
    return h && IsWindowVisible(h) ? h : nullptr;
}

bool WaitConsoleShown(const std::string& title, DWORD timeoutMs)
{
    return harness::WaitFor([&] { return ConsoleWindow(title) != nullptr; }, timeoutMs);
}

bool WaitConsoleGone(const std::string& title, DWORD timeoutMs)
{
    return harness::WaitFor([&] { return ConsoleWindow(title) == nullptr; }, timeoutMs);
}

bool HasConsole(DWORD pid)
{
    // A process can be attached to one console only: leave this test's own.
    FreeConsole();
    if (!AttachConsole(pid))
        return false;
    // Staying attached would make this process a user of the other one's console.
    FreeConsole();
    return true;
}

std::vector<std::string> ConsoleRows(DWORD pid)
{
    std::vector<std::string> rows;
    // A process can be attached to one console only: leave this test's own.
    FreeConsole();
    if (!AttachConsole(pid))
        return rows;
    // CONOUT$ names the attached console's active screen buffer even when standard output is
    // redirected.
    HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(out, &info)) {
        COORD cursor = info.dwCursorPosition;
        // A cursor in column 0 has nothing before it on its row, so that row is left out: (0,3)
        // reads rows 0 to 2, (5,3) rows 0 to 3, and (0,0) none.
        SHORT last = cursor.X ? cursor.Y : static_cast<SHORT>(cursor.Y - 1);
        std::vector<char> buf(static_cast<size_t>(info.dwSize.X));
        for (SHORT y = 0; y <= last; ++y) {
            DWORD got = 0;
            ReadConsoleOutputCharacterA(out, buf.data(), static_cast<DWORD>(buf.size()), COORD{0, y}, &got);
            std::string row(buf.data(), got);
            // On a blank row npos + 1 wraps to 0, so the whole row is erased and an empty string
            // is kept in its place.
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
        }
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    FreeConsole();
    return rows;
}

std::vector<std::string> ListTree(const std::string& dir)
{
    std::vector<std::string> out;
    ListInto(dir, "", out);
    // The search order depends on the file system; sorting makes the list comparable with a fixed
    // one.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace logtest
