// Corvalene, the sample product: one window that shows the word of the
// day from words.txt beside the program, with its translations.
#include <windows.h>

#include "support/LanguageRules.h"

#include <string>
#include <vector>

namespace {

// The ids tell the three static controls apart; WindowProc compares against kIdWord to give the
// word its own colour.
constexpr int kIdHeading = 100;
constexpr int kIdWord = 101;
constexpr int kIdTranslations = 102;
// Must match the number of the icon in the program's resources; WinMain loads both the large and
// the small icon by it.
constexpr int kIconId = 1;

// The window's own words, in the order of Language. The program is a wide
// one, so every language shows whatever the code page.
struct Texts {
    const wchar_t* heading;
    // Shown in place of the translations whenever ReadWords fails, whatever the reason.
    const wchar_t* noWords;
};
// The enum value is the row number, so a new language needs its row at the same position. A row
// too many does not compile, but a missing one would leave null pointers at the end.
const Texts kTexts[kLanguageCount] = {
    {L"Word of the day", L"words.txt is missing or holds no words."},
    {L"Wort des Tages", L"words.txt fehlt oder enthält keine Wörter."},
    {L"Mot du jour", L"words.txt est absent ou ne contient aucun mot."},
    {L"Palabra del día", L"Falta words.txt o no contiene palabras."},
    {L"Parola del giorno", L"words.txt manca o non contiene parole."},
    {L"Слово дня", L"Файл words.txt отсутствует или не содержит слов."},
};

const Texts& TextsOfUser()
{
    return kTexts[static_cast<int>(LanguageOfUi(GetUserDefaultUILanguage()))];
}

// Column i of an entry belongs to languages[i]. Rows may be shorter or longer than the first line,
// so check the size before using an index from one in the other.
struct Words {
    std::vector<std::wstring> languages;            // the first line: the word's language, then the others
    std::vector<std::vector<std::wstring>> entries;  // a word, then its translations
};

// One line's fields, split at every '|', each without surrounding spaces.
std::vector<std::wstring> Fields(const std::wstring& line)
{
    // " Haus | house |" gives "Haus", "house" and "". Even an empty line yields one field, which
    // is why ReadWords can look at fields[0] without a check.
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (;;) {
        size_t bar = line.find(L'|', start);
        std::wstring field = line.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start);
        size_t first = field.find_first_not_of(L" \t");
        size_t last = field.find_last_not_of(L" \t");
        // A blank field is kept as an empty string; dropping it would shift the later translations
        // under the wrong language.
        fields.push_back(first == std::wstring::npos ? std::wstring() : field.substr(first, last - first + 1));
        if (bar == std::wstring::npos)
            return fields;
        start = bar + 1;
    }
}

// words.txt is UTF-8: it holds several languages at once, more than any
// one ANSI code page can, so its text is shown through the wide API.
bool ReadWords(const std::string& path, Words& words)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    std::string bytes;
    char buf[4096];
    DWORD got = 0;
    // The size test keeps memory bounded and the int casts below in range: after 256 full reads of
    // 4096 bytes the total is 1,048,576 and nothing more is added.
    while (ReadFile(file, buf, sizeof buf, &got, nullptr) && got > 0 && bytes.size() < (1u << 20))
        bytes.append(buf, got);
    CloseHandle(file);
    // The UTF-8 byte order mark would otherwise become part of the first language's name.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    // The first call only measures, the second converts into a buffer of that size. An empty file
    // measures 0 and counts as a failure.
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0)
        return false;
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], n);

    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // Moved on before the blank-line test, since the continue there would otherwise find the
        // same line again forever.
        start = end == std::wstring::npos ? text.size() : end + 1;
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        if (line.find_first_not_of(L" \t") == std::wstring::npos)
            continue;
        std::vector<std::wstring> fields = Fields(line);
        // The first line that is not blank names the languages. Later lines need a word in their
        // first field; "| house" is dropped.
        if (words.languages.empty())
            words.languages = fields;
        else if (!fields[0].empty())
            words.entries.push_back(fields);
    }
    // A file with only the language line fails too, so the caller never passes TodaysIndex a count
    // of 0, which would divide by zero.
    return !words.entries.empty();
}

// The same word all day, the next one tomorrow: the local date counted
// in days, taken round the list.
size_t TodaysIndex(size_t count)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    now.wHour = now.wMinute = now.wSecond = now.wMilliseconds = 0;
    FILETIME ft;
    SystemTimeToFileTime(&now, &ft);
    // A FILETIME counts units of 100 ns, and a day has 24 * 60 * 60 * 10,000,000 of them. Since
    // the local time goes in unconverted, the number changes at local midnight. With 7 entries,
    // day 150000 gives index 4.
    ULONGLONG days = ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) / 864000000000ull;
    return static_cast<size_t>(days % count);
}

std::string ProgramFolder()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut short. The empty string returned then makes the
    // caller open words.txt relative to the current directory.
    if (n == 0 || n >= MAX_PATH)
        return std::string();
    std::string s(path, n);
    size_t slash = s.find_last_of('\\');
    // The backslash stays, so a file name can be appended directly.
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

// Lives in WinMain and is reached through the window's user data. Fill creates the fonts,
// WM_DESTROY deletes them.
struct Window {
    HFONT wordFont = nullptr;
    HFONT textFont = nullptr;
};

// For a child window the menu argument carries the control's id. WM_SETFONT does not hand over the
// font, so the caller still has to delete it.
HWND Child(HWND parent, int id, const wchar_t* text, int x, int y, int cx, int cy, HFONT font)
{
    HWND h = CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE | SS_CENTER, x, y, cx, cy, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return h;
}

void Fill(HWND hwnd, Window& w)
{
    w.wordFont = CreateFontA(-34, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, "Tahoma");
    w.textFont = CreateFontA(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, "Tahoma");
    Words words;
    std::wstring word, translations;
    if (ReadWords(ProgramFolder() + "words.txt", words)) {
        const std::vector<std::wstring>& entry = words.entries[TodaysIndex(words.entries.size())];
        word = entry[0];
        for (size_t i = 1; i < entry.size(); ++i) {
            // A translation beyond the named languages appears without a label: with languages
            // "English|Deutsch", the entry "house|Haus|maison" gives "Deutsch: Haus" and then
            // "maison".
            std::wstring language = i < words.languages.size() ? words.languages[i] : std::wstring();
            translations += (language.empty() ? L"" : language + L": ") + entry[i] + L"\r\n";
        }
    } else {
        word = L"-";
        translations = TextsOfUser().noWords;
    }
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Leaves a margin of 20 on each side. With the client height of 230 the translations get 98,
    // from 112 to 210, so the same margin remains below.
    int cx = rc.right - 40;
    Child(hwnd, kIdHeading, TextsOfUser().heading, 20, 20, cx, 22, w.textFont);
    Child(hwnd, kIdWord, word.c_str(), 20, 52, cx, 46, w.wordFont);
    Child(hwnd, kIdTranslations, translations.c_str(), 20, 112, cx, rc.bottom - 132, w.textFont);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive before WM_CREATE has stored the pointer.
    auto* w = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_CREATE: {
        w = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
        Fill(hwnd, *w);
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
        SetTextColor(reinterpret_cast<HDC>(wParam),
                     GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kIdWord ? RGB(40, 110, 60)
                                                                             : GetSysColor(COLOR_WINDOWTEXT));
        // The system owns this brush, so nobody may delete it. It fills the control, while
        // SetBkColor covers the area behind the letters; both need the same colour.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        if (w) {
            DeleteObject(w->wordFont);
            DeleteObject(w->textFont);
        }
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconId));
    // LoadIconA loads the standard large size, so the small icon is asked for by its own
    // measurements.
    wc.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(kIconId), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    wc.lpszClassName = "CorvaleneWordOfTheDay";
    if (!RegisterClassExA(&wc))
        return 1;
    // Must outlive the window, which keeps a pointer to it; it stays in scope until the message
    // loop has ended.
    Window w;
    RECT rc = {0, 0, 380, 230};
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // Turns the wanted client area of 380 x 230 into the outer size. Left and top can become
    // negative, hence the subtractions below.
    AdjustWindowRect(&rc, style, FALSE);
    // WM_CREATE runs inside this call, so the fonts and controls exist when it returns.
    HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "Corvalene", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr, instance, &w);
    if (!hwnd)
        return 1;
    // Set on the window too, where every other program (a task list, a
    // test) can ask for it; the class's icons are the process's own.
    SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(wc.hIcon));
    SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(wc.hIconSm));
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    MSG msg;
    // Ends on 0, the WM_QUIT posted at WM_DESTROY, and also on -1, an error that a plain truth
    // test would take for a message.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
