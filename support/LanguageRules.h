// Which of the product's languages the setup speaks: the user's interface
// language, or the one a /lang:xx switch asks for, as long as the system's
// ANSI code page can show it. Plain functions over plain values, shared by
// the front end and the task engine, which run in one process and take the
// same choice from the same facts.
#pragma once
#include <windows.h>

enum class Language { English, German, French, Spanish, Italian, Russian };
constexpr int kLanguageCount = 6;

// "en", "de", "fr", "es", "it", "ru".
const char* LanguageCode(Language language);
// The ANSI code page the language's texts are written in.
UINT CodePageOf(Language language);

// The language of a user interface language: the exact language and
// region first, then the primary language alone; nothing of the six gives
// English.
Language LanguageOfUi(LANGID ui);

// The /lang switch of an argument text (what follows the program's name):
// "/lang:xx" or "-lang:xx", any letter case, double quotes grouping as on
// the rest of the command line. Read whether /quiet is there or not.
struct LanguageSwitch {
    bool present = false;  // a /lang switch is there
    bool known = false;    // every /lang there names the same one of the six
    Language language = Language::English;
    char code[8] = "";     // the first code that is not understood, cut to fit
};
LanguageSwitch ReadLanguageSwitch(const char* args);

// True when the argument (one argument, quotes already dropped) is a /lang
// switch, known or not: the quiet command line leaves it to these rules.
bool IsLanguageArgument(const char* arg, int length);

struct LanguageChoice {
    Language language = Language::English;  // what the setup speaks
    Language wanted = Language::English;    // what the switch or the user's language asked for
    bool bySwitch = false;                  // wanted comes from /lang
    bool codePageFallback = false;          // wanted could not be shown: English instead
};
// The choice from the switch (when present and known), else from the user
// interface language; a language other than English whose code page is
// not the system's falls back to English.
LanguageChoice ChooseLanguage(const LanguageSwitch& request, LANGID ui, UINT ansiCodePage);

// The choice of this process, from its command line, its user interface
// language and its code page; an unknown /lang code counts as absent here
// (the front end refuses it before anything is shown).
LanguageChoice ProcessLanguageChoice();
