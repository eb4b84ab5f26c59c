// Every text the user can be shown, in every language whose code page is
// the system's, is opened where it is shown and measured there with the
// font it is drawn in: a text fails when it is cut, wraps where the
// control has room for one line only, breaks inside a word, or leaves its
// control, its box or the screen. Run once in a Western world (English,
// German, French, Spanish, Italian) and once in a Russian one (code page
// 1251). Texts are read back and measured with the wide functions, so that
// a text the code page cannot show (question marks) is caught too.
#include "dialogs/CConfirmDlg.h"
#include "dialogs/CLicenseDlg.h"
#include "dialogs/CResultDlg.h"
#include "dialogs/MessageText.h"
#include "engine/EngineTexts.h"
#include "engine/ProgressWindow.h"
#include "engine/RunRules.h"
#include "engine/ScriptRules.h"
#include "engine/ScriptRun.h"
#include "res/resource.h"
#include "support/FrontTexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using worklane::EngineText;

std::vector<Language> LanguagesOfThisCodePage()
{
    std::vector<Language> out;
    for (int l = 0; l < kLanguageCount; ++l)
        if (CodePageOf(static_cast<Language>(l)) == GetACP())
            out.push_back(static_cast<Language>(l));
    return out;
}

void Speak(Language language)
{
    SetFrontLanguage(language);
    worklane::SetEngineLanguage(language);
}

std::wstring Wide(const std::string& s)
{
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    if (n)
        MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
}

std::string Utf8(const std::wstring& w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    if (n)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

std::wstring TextOf(HWND hwnd)
{
    wchar_t buf[4096] = L"";
    GetWindowTextW(hwnd, buf, 4096);
    return buf;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Measures in a context with the font selected, and lets it go again.
class Measure {
public:
    Measure(HWND hwnd, HFONT font) : m_hwnd(hwnd), m_dc(GetDC(hwnd))
    {
        if (font)
            m_old = SelectObject(m_dc, font);
    }
    ~Measure()
    {
        if (m_old)
            SelectObject(m_dc, m_old);
        ReleaseDC(m_hwnd, m_dc);
    }
    SIZE Line(const std::wstring& text) const
    {
        SIZE s = {};
        GetTextExtentPoint32W(m_dc, text.c_str(), static_cast<int>(text.size()), &s);
        return s;
    }
    // The height the text takes wrapped at width, as DrawText lays it out.
    int Wrapped(const std::wstring& text, int width, UINT flags = 0) const
    {
        RECT r = {0, 0, width, 0};
        DrawTextW(m_dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | flags);
        return Height(r);
    }
    // The widest run of the text without a blank or a line break: wider
    // than its box, DrawText breaks it inside the word.
    int LongestWord(const std::wstring& text) const
    {
        int widest = 0;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find_first_of(L" \r\n\t", start);
            if (end == std::wstring::npos)
                end = text.size();
            if (end > start)
                widest = std::max(widest, static_cast<int>(Line(text.substr(start, end - start)).cx));
            start = end + 1;
        }
        return widest;
    }

private:
    HWND m_hwnd;
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

HFONT FontOf(HWND hwnd)
{
    return reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
}

// A text on one line in a control: as wide as the control less padX on
// each side, and no higher than it.
void ExpectOneLine(HWND control, const std::wstring& text, int padX, const std::string& what)
{
    RECT rc;
    GetClientRect(control, &rc);
    Measure m(control, FontOf(control));
    SIZE s = m.Line(text);
    EXPECT_LE(s.cx + 2 * padX, Width(rc)) << what << ": \"" << Utf8(text) << "\" is " << s.cx
                                           << " pixels wide, its control " << Width(rc) << " less " << 2 * padX;
    EXPECT_LE(s.cy, Height(rc)) << what << ": \"" << Utf8(text) << "\" is " << s.cy << " pixels high, its control "
                                << Height(rc);
}

// A word-wrapped text in a box: every word fits its width, and all its
// lines its height.
void ExpectWrapsWithin(const Measure& m, const std::wstring& text, int width, int height, const std::string& what,
                       UINT flags = 0)
{
    int word = m.LongestWord(text);
    EXPECT_LE(word, width) << what << ": a word of \"" << Utf8(text) << "\" is " << word << " pixels wide, the box "
                           << width;
    int h = m.Wrapped(text, width, flags);
    EXPECT_LE(h, height) << what << ": \"" << Utf8(text) << "\" takes " << h << " pixels, the box " << height;
}

// The caption in the title bar beside the close box (and the system menu
// icon, where the window has one).
void ExpectCaptionFits(HWND window, const std::wstring& text, const std::string& what)
{
    NONCLIENTMETRICSW ncm = {};
    ncm.cbSize = sizeof ncm;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
    HFONT font = CreateFontIndirectW(&ncm.lfCaptionFont);
    RECT wr;
    GetWindowRect(window, &wr);
    int room = Width(wr) - 2 * GetSystemMetrics(SM_CXFIXEDFRAME) - 2 * ncm.iCaptionWidth - 8;
    {
        Measure m(window, font);
        SIZE s = m.Line(text);
        EXPECT_LE(s.cx, room) << what << ": caption \"" << Utf8(text) << "\" is " << s.cx
                              << " pixels wide, the title bar has room for " << room;
    }
    DeleteObject(font);
}

// The window lies wholly inside the screen's work area.
void ExpectOnScreen(HWND window, const std::string& what)
{
    RECT work, wr;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(window, &wr);
    EXPECT_TRUE(wr.left >= work.left && wr.top >= work.top && wr.right <= work.right && wr.bottom <= work.bottom)
        << what << ": the window (" << wr.left << "," << wr.top << ")-(" << wr.right << "," << wr.bottom
        << ") leaves the work area";
}

// ---- running what is shown modally ---------------------------------------

// While the run below shows its modal window, a thread timer finds it (the
// visible dialog-class window of this thread), hands it to the probe and
// ends it. Returns whether the probe saw a window.
struct Probe {
    std::function<void(HWND)> look;
    bool seen = false;
};
Probe* g_probe = nullptr;

BOOL CALLBACK FindShownDialog(HWND hwnd, LPARAM out)
{
    wchar_t name[16] = L"";
    GetClassNameW(hwnd, name, 16);
    if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) && lstrcmpW(name, L"#32770") == 0) {
        *reinterpret_cast<HWND*>(out) = hwnd;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK OnProbeTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND shown = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindShownDialog, reinterpret_cast<LPARAM>(&shown));
    if (!shown || !g_probe || g_probe->seen)
        return;
    KillTimer(nullptr, id);
    g_probe->seen = true;
    g_probe->look(shown);
    EndDialog(shown, IDCANCEL);
}

// Ends a modal run that has shown nothing in time: the quit message ends
// every modal loop.
void CALLBACK OnGiveUp(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    PostQuitMessage(0);
}

bool WhileShown(const std::function<void()>& run, const std::function<void(HWND)>& look)
{
    Probe probe;
    probe.look = look;
    g_probe = &probe;
    UINT_PTR timer = SetTimer(nullptr, 0, 100, OnProbeTimer);
    // A safety net: a run that never shows anything would wait for ever.
    UINT_PTR stop = SetTimer(nullptr, 0, 15000, OnGiveUp);
    run();
    KillTimer(nullptr, timer);
    KillTimer(nullptr, stop);
    g_probe = nullptr;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    return probe.seen;
}

// A message box as the program shows it: its text read back as shown,
// measured in its static's font within the static, the caption in the
// title bar, the box on the screen.
void ExpectMessageBoxFits(const std::string& text, const std::string& caption, UINT type, const std::string& what)
{
    bool seen = WhileShown([&] { MessageBoxA(nullptr, text.c_str(), caption.c_str(), type); },
                           [&](HWND box) {
                               HWND label = GetDlgItem(box, 0xFFFF);
                               ASSERT_NE(nullptr, label) << what;
                               std::wstring shown = TextOf(label);
                               EXPECT_EQ(Utf8(Wide(text)), Utf8(shown)) << what << ": the text as shown";
                               RECT rc;
                               GetClientRect(label, &rc);
                               Measure m(label, FontOf(label));
                               ExpectWrapsWithin(m, shown, Width(rc), Height(rc), what,
                                                 DT_NOPREFIX | DT_EXPANDTABS);
                               ExpectCaptionFits(box, TextOf(box), what);
                               EXPECT_EQ(Utf8(Wide(caption)), Utf8(TextOf(box))) << what << ": the caption";
                               ExpectOnScreen(box, what);
                           });
    EXPECT_TRUE(seen) << what << ": no message box came up";
}

std::string Named(Language language, const char* what)
{
    return std::string(LanguageCode(language)) + ", " + what;
}

class TextFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        languages = LanguagesOfThisCodePage();
        ASSERT_FALSE(languages.empty()) << "no language of code page " << GetACP();
    }
    void TearDown() override { Speak(Language::English); }
    std::vector<Language> languages;
};

// ---- the front end ---------------------------------------------------------

TEST_F(TextFit, LicenseDialog)
{
    for (Language language : languages) {
        Speak(language);
        CLicenseDlg dlg(nullptr);
        bool seen = WhileShown([&] { dlg.DoModal(); },
                               [&](HWND hwnd) {
                                   std::wstring caption = TextOf(hwnd);
                                   EXPECT_EQ(Utf8(Wide(Say(FrontText::LicenseCaption))), Utf8(caption));
                                   ExpectCaptionFits(hwnd, caption, Named(language, "license caption"));
                                   ExpectOnScreen(hwnd, Named(language, "license dialog"));
                                   struct Button { int id; FrontText text; };
                                   for (Button b : {Button{IDC_LICENSE_AGREE, FrontText::LicenseAgree},
                                                    Button{IDC_LICENSE_CANCEL, FrontText::LicenseCancel}}) {
                                       HWND button = GetDlgItem(hwnd, b.id);
                                       std::wstring text = TextOf(button);
                                       EXPECT_EQ(Utf8(Wide(Say(b.text))), Utf8(text));
                                       ExpectOneLine(button, text, 2, Named(language, "license button"));
                                   }
                               });
        EXPECT_TRUE(seen) << LanguageCode(language);
    }
}

// The questions and the notice are drawn over their pictures in the
// dialog's default font, word-wrapped in a fixed rectangle: measured with
// the dialog's own context.
TEST_F(TextFit, QuestionsAndNotice)
{
    for (Language language : languages) {
        Speak(language);
        struct Question { FrontText text; const char* what; };
        for (Question q : {Question{FrontText::RepairQuestion, "repair question"},
                           Question{FrontText::UninstallQuestion, "uninstall question"}}) {
            CConfirmDlg dlg(nullptr);
            dlg.m_strMessage = Say(q.text);
            bool seen = WhileShown([&] { dlg.DoModal(); },
                                   [&](HWND hwnd) {
                                       Measure m(hwnd, nullptr);
                                       ExpectWrapsWithin(m, Wide(Say(q.text)), Width(kConfirmMessageRect),
                                                         Height(kConfirmMessageRect), Named(language, q.what));
                                   });
            EXPECT_TRUE(seen) << Named(language, q.what);
        }
        CResultDlg dlg(nullptr);
        dlg.m_strMessage = Say(FrontText::SuccessNotice);
        bool seen = WhileShown([&] { dlg.DoModal(); },
                               [&](HWND hwnd) {
                                   Measure m(hwnd, nullptr);
                                   ExpectWrapsWithin(m, Wide(Say(FrontText::SuccessNotice)),
                                                     Width(kResultMessageRect), Height(kResultMessageRect),
                                                     Named(language, "success notice"));
                               });
        EXPECT_TRUE(seen) << Named(language, "success notice");
    }
}

TEST_F(TextFit, FrontEndMessageBoxes)
{
    const std::string folder = "C:\\Program Files\\Corvalene\\";
    for (Language language : languages) {
        Speak(language);
        // As the framework shows them: OK, the exclamation icon, the
        // program's name as caption.
        const UINT type = MB_OK | MB_ICONEXCLAMATION;
        ExpectMessageBoxFits(Say(FrontText::EngineMissing) + folder + "Worklane.dll", "KyInstall", type,
                             Named(language, "engine missing"));
        ExpectMessageBoxFits(folder + Say(FrontText::RemoverMissing), "KyInstall", type,
                             Named(language, "remover missing"));
    }
}

// ---- the engine ------------------------------------------------------------

// The progress window: its caption, the stretches of work on their one
// line, each kind of item with a short path after it, and Cancel.
TEST_F(TextFit, ProgressWindow)
{
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 100, 100, 640, 480, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(nullptr, owner);
    for (Language language : languages) {
        Speak(language);
        worklane::ProgressWindow progress(GetModuleHandleW(nullptr), owner, "Corvalene");
        HWND window = FindWindowW(L"WorklaneProgress", nullptr);
        ASSERT_NE(nullptr, window) << LanguageCode(language);
        EXPECT_EQ(Utf8(Wide(worklane::SetupCaption("Corvalene"))), Utf8(TextOf(window)));
        ExpectCaptionFits(window, TextOf(window), Named(language, "progress caption"));
        ExpectOnScreen(window, Named(language, "progress window"));
        std::vector<HWND> lines;
        HWND cancel = nullptr;
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t name[32] = L"";
            GetClassNameW(child, name, 32);
            if (lstrcmpiW(name, L"Static") == 0)
                lines.push_back(child);
            else if (lstrcmpiW(name, L"Button") == 0)
                cancel = child;
        }
        ASSERT_EQ(2u, lines.size());
        ASSERT_NE(nullptr, cancel);
        EXPECT_EQ(Utf8(Wide(worklane::Say(EngineText::Cancel))), Utf8(TextOf(cancel)));
        ExpectOneLine(cancel, TextOf(cancel), 2 * GetSystemMetrics(SM_CXEDGE), Named(language, "Cancel"));
        for (EngineText phase : {EngineText::PhaseUndoing, EngineText::PhaseUndoingInterrupted})
            ExpectOneLine(lines[0], Wide(worklane::Say(phase)), 0, Named(language, "stretch of work"));
        const std::string file = "C:\\Program Files\\Corvalene\\words.txt";
        for (EngineText item : {EngineText::ItemCreating, EngineText::ItemCopying, EngineText::ItemDeleting,
                                EngineText::ItemWriting, EngineText::ItemRemoving, EngineText::ItemShortcut,
                                EngineText::ItemUndoing})
            ExpectOneLine(lines[1], Wide(worklane::Say(item) + file), 0, Named(language, "item"));
    }
    DestroyWindow(owner);
}

TEST_F(TextFit, EngineMessageBoxes)
{
    using worklane::Failure;
    for (Language language : languages) {
        Speak(language);
        const std::string caption = worklane::FailureCaption("Corvalene");
        const std::string alone = worklane::FailureCaption("");
        const std::string file = "C:\\Program Files\\Corvalene\\words.txt";
        ExpectMessageBoxFits(worklane::Say(EngineText::StopQuestion), caption,
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, Named(language, "stop question"));
        ExpectMessageBoxFits(worklane::Say(EngineText::FileInUseBefore) + file +
                                 worklane::Say(EngineText::FileInUseAfter),
                             caption, MB_RETRYCANCEL | MB_ICONWARNING, Named(language, "file in use"));
        ExpectMessageBoxFits(worklane::Say(EngineText::AnotherRun), alone, MB_OK | MB_ICONERROR,
                             Named(language, "another run"));
        ExpectMessageBoxFits(worklane::Say(EngineText::NoMemory), alone, MB_OK | MB_ICONERROR,
                             Named(language, "no memory"));
        ExpectMessageBoxFits(worklane::NoRoomText({{"C:\\", 3355443ull, 1048576ull}}), caption,
                             MB_OK | MB_ICONERROR, Named(language, "no room"));

        Failure failure;
        failure.step = worklane::StepName("copy", 14);
        failure.details = {{"From", "Z:\\dist\\product\\words.txt"}, {"To", file}};
        failure.reason = worklane::Say(EngineText::FileBusyBefore) + file + worklane::Say(EngineText::FileBusyAfter);
        for (int kind = 0; kind < 3; ++kind) {
            failure.beforeAnyStep = kind == 0;
            failure.notUndone.clear();
            if (kind == 2)
                failure.notUndone = {file, "HKLM\\SOFTWARE\\tamboril"};
            ExpectMessageBoxFits(worklane::FailureText("Z:\\dist\\Install.xml", failure), caption,
                                 MB_OK | MB_ICONERROR, Named(language, "failure"));
        }
        ExpectMessageBoxFits(worklane::RecoveryText({file}), caption, MB_OK | MB_ICONERROR,
                             Named(language, "interrupted run undone"));
        ExpectMessageBoxFits(worklane::Say(EngineText::StoppedNotUndone) + std::string("\n- ") + file, caption,
                             MB_OK | MB_ICONERROR, Named(language, "stopped, not undone"));
    }
}

}  // namespace
