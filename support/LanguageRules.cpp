#include "support/LanguageRules.h"

#include "support/CommandLine.h"

namespace {

struct Known {
    Language language;
    const char* code;
    LANGID full;  // the language in its home region
    UINT codePage;
};
const Known kKnown[kLanguageCount] = {
    {Language::English, "en", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 1252},
    {Language::German, "de", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), 1252},
    {Language::French, "fr", MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), 1252},
    {Language::Spanish, "es", MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN), 1252},
    {Language::Italian, "it", MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN), 1252},
    {Language::Russian, "ru", MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), 1251},
};

const Known& KnownOf(Language language)
{
    for (const Known& k : kKnown)
        if (k.language == language)
            return k;
    return kKnown[0];
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The length of "/lang:" at the start of arg, or 0 when it is not there.
int LanguagePrefix(const char* arg, int length)
{
    const char name[] = "lang:";
    const int n = sizeof name - 1;
    if (length < n + 1 || (arg[0] != '/' && arg[0] != '-'))
        return 0;
    for (int i = 0; i < n; ++i)
        if (AsciiLower(arg[i + 1]) != name[i])
            return 0;
    return n + 1;
}

}  // namespace

const char* LanguageCode(Language language)
{
    return KnownOf(language).code;
}

UINT CodePageOf(Language language)
{
    return KnownOf(language).codePage;
}

Language LanguageOfUi(LANGID ui)
{
    for (const Known& k : kKnown)
        if (k.full == ui)
            return k.language;
    for (const Known& k : kKnown)
        if (PRIMARYLANGID(k.full) == PRIMARYLANGID(ui))
            return k.language;
    return Language::English;
}

bool IsLanguageArgument(const char* arg, int length)
{
    return arg && LanguagePrefix(arg, length) > 0;
}

LanguageSwitch ReadLanguageSwitch(const char* args)
{
    LanguageSwitch result;
    bool good = true;
    bool seen = false;
    // One argument at a time into a bounded buffer; an argument longer
    // than it cannot be a known switch and is only remembered as such.
    char arg[32];
    const char* p = args ? args : "";
    for (;;) {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            break;
        int length = 0;
        bool quoted = false;
        for (; *p && (quoted || !IsBlank(*p)); ++p) {
            if (*p == '"')
                quoted = !quoted;
            else if (length < static_cast<int>(sizeof arg) - 1)
                arg[length++] = *p;
            else
                length = sizeof arg;  // too long: marked, never read past
        }
        bool cut = length == static_cast<int>(sizeof arg);
        if (cut)
            length = sizeof arg - 1;
        arg[length] = '\0';
        int prefix = LanguagePrefix(arg, length);
        if (!prefix)
            continue;
        result.present = true;
        const char* code = arg + prefix;
        bool matched = false;
        Language language = Language::English;
        if (!cut && length - prefix == 2) {
            for (const Known& k : kKnown) {
                if (AsciiLower(code[0]) == k.code[0] && AsciiLower(code[1]) == k.code[1]) {
                    matched = true;
                    language = k.language;
                }
            }
        }
        if (matched && seen && language != result.language)
            matched = false;
        if (!matched) {
            if (good)
                lstrcpynA(result.code, code, sizeof result.code);
            good = false;
            continue;
        }
        seen = true;
        result.language = language;
    }
    result.known = result.present && good;
    if (!result.known)
        result.language = Language::English;
    return result;
}

LanguageChoice ChooseLanguage(const LanguageSwitch& request, LANGID ui, UINT ansiCodePage)
{
    LanguageChoice choice;
    choice.bySwitch = request.present && request.known;
    choice.wanted = choice.bySwitch ? request.language : LanguageOfUi(ui);
    choice.codePageFallback = choice.wanted != Language::English && CodePageOf(choice.wanted) != ansiCodePage;
    choice.language = choice.codePageFallback ? Language::English : choice.wanted;
    return choice;
}

LanguageChoice ProcessLanguageChoice()
{
    return ChooseLanguage(ReadLanguageSwitch(ArgumentsOf(GetCommandLineA())), GetUserDefaultUILanguage(), GetACP());
}
