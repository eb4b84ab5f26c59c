#include "app/QuietRules.h"
#include "engine/EngineTexts.h"
#include "support/FrontTexts.h"
#include "support/LanguageRules.h"

#include <gtest/gtest.h>
#include <string>

extern const TextTable kFrontTextsEn, kFrontTextsDe, kFrontTextsFr, kFrontTextsEs, kFrontTextsIt,
    kFrontTextsRu;
extern const TextTable kEngineTextsEn, kEngineTextsDe, kEngineTextsFr, kEngineTextsEs, kEngineTextsIt,
    kEngineTextsRu;

namespace {

using L = Language;

TEST(LanguageRules, UserInterfaceLanguages)
{
    struct Case { LANGID ui; Language language; };
    const Case cases[] = {
        {0x0409, L::English}, {0x0809, L::English},  // en-US, en-GB
        {0x0407, L::German},  {0x0C07, L::German},  {0x0807, L::German},   // de-DE, de-AT, de-CH
        {0x040C, L::French},  {0x0C0C, L::French},  {0x080C, L::French},   // fr-FR, fr-CA, fr-BE
        {0x0C0A, L::Spanish}, {0x040A, L::Spanish}, {0x080A, L::Spanish},  // es-ES, traditional, es-MX
        {0x0410, L::Italian}, {0x0810, L::Italian},                        // it-IT, it-CH
        {0x0419, L::Russian}, {0x0819, L::Russian},                        // ru-RU, ru-MD
        {0x0411, L::English}, {0x0415, L::English}, {0x0422, L::English},  // ja, pl, uk: none of the six
        {0x0000, L::English}, {0x0007, L::German},                         // neutral; German, no region
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.language, LanguageOfUi(c.ui)) << std::hex << c.ui;
}

TEST(LanguageRules, Switches)
{
    struct Case {
        const char* args;
        bool present;
        bool known;
        Language language;
        const char* code;  // the code not understood
    };
    const Case cases[] = {
        {"", false, false, L::English, ""},
        {"/quiet /install", false, false, L::English, ""},
        {"/lang:de", true, true, L::German, ""},
        {"-LANG:DE", true, true, L::German, ""},
        {"/Lang:Ru", true, true, L::Russian, ""},
        {"\"/lang:fr\"", true, true, L::French, ""},
        {"/lang:\"es\"", true, true, L::Spanish, ""},
        {"/quiet /install /lang:it", true, true, L::Italian, ""},
        {"/lang:en", true, true, L::English, ""},
        {"/lang:de /lang:DE", true, true, L::German, ""},
        {"/lang:xx", true, false, L::English, "xx"},
        {"/lang:", true, false, L::English, ""},
        {"/lang:deu", true, false, L::English, "deu"},
        {"/lang:de /lang:fr", true, false, L::English, "fr"},
        {"/lang:zz /lang:de", true, false, L::English, "zz"},
        {"/lang:d", true, false, L::English, "d"},
        // not the switch at all: left to the rest of the command line
        {"/language:de", false, false, L::English, ""},
        {"/langde", false, false, L::English, ""},
        {"lang:de", false, false, L::English, ""},
        {"\\lang:de", false, false, L::English, ""},
    };
    for (const Case& c : cases) {
        LanguageSwitch s = ReadLanguageSwitch(c.args);
        EXPECT_EQ(c.present, s.present) << c.args;
        EXPECT_EQ(c.known, s.known) << c.args;
        EXPECT_EQ(c.language, s.language) << c.args;
        EXPECT_STREQ(c.code, s.code) << c.args;
    }
    // An argument longer than the reader's buffer is never read past; its
    // code is cut to fit the report.
    std::string longArg = "/lang:" + std::string(300, 'q') + " /lang:de";
    LanguageSwitch s = ReadLanguageSwitch(longArg.c_str());
    EXPECT_TRUE(s.present);
    EXPECT_FALSE(s.known);
    EXPECT_STREQ("qqqqqqq", s.code);
    EXPECT_FALSE(ReadLanguageSwitch(nullptr).present);
}

TEST(LanguageRules, ChoiceAndCodePage)
{
    auto lang = [](const char* args) { return ReadLanguageSwitch(args); };
    struct Case {
        const char* args;
        LANGID ui;
        UINT codePage;
        Language language;
        Language wanted;
        bool bySwitch;
        bool fallback;
    };
    const Case cases[] = {
        {"", 0x0409, 1252, L::English, L::English, false, false},
        {"", 0x0407, 1252, L::German, L::German, false, false},
        {"", 0x0C07, 1252, L::German, L::German, false, false},
        {"", 0x0419, 1251, L::Russian, L::Russian, false, false},
        // Russian on a Western code page, or German on a Cyrillic one: English
        {"", 0x0419, 1252, L::English, L::Russian, false, true},
        {"", 0x0407, 1251, L::English, L::German, false, true},
        {"", 0x040C, 1250, L::English, L::French, false, true},
        {"/lang:fr", 0x0409, 1252, L::French, L::French, true, false},
        {"/lang:ru", 0x0409, 1252, L::English, L::Russian, true, true},
        {"/lang:ru", 0x0407, 1251, L::Russian, L::Russian, true, false},
        {"/lang:en", 0x0407, 1252, L::English, L::English, true, false},
        // English shows on any code page
        {"/lang:en", 0x0419, 1251, L::English, L::English, true, false},
        {"", 0x0411, 932, L::English, L::English, false, false},
        // a code not understood is no choice: the user's language stands
        {"/lang:xx", 0x040C, 1252, L::French, L::French, false, false},
    };
    for (const Case& c : cases) {
        LanguageChoice choice = ChooseLanguage(lang(c.args), c.ui, c.codePage);
        std::string what = std::string(c.args) + " ui " + std::to_string(c.ui) + " cp " + std::to_string(c.codePage);
        EXPECT_EQ(c.language, choice.language) << what;
        EXPECT_EQ(c.wanted, choice.wanted) << what;
        EXPECT_EQ(c.bySwitch, choice.bySwitch) << what;
        EXPECT_EQ(c.fallback, choice.codePageFallback) << what;
    }
}

// /lang rides along with a quiet command, known or not: whether its code
// is understood is the language rules' to say.
TEST(LanguageRules, QuietCommandLinesLeaveLangAlone)
{
    struct Case { const char* args; QuietCommand command; bool error; };
    const Case cases[] = {
        {"/quiet /install /lang:de", QuietCommand::Install, false},
        {"-lang:RU /quiet /uninstall", QuietCommand::Uninstall, false},
        {"/quiet /lang:xx /repair", QuietCommand::Repair, false},
        {"/quiet /lang:de", QuietCommand::None, true},
        {"/quiet /install /language:de", QuietCommand::None, true},
    };
    for (const Case& c : cases) {
        QuietRequest r = ParseQuietCommandLine(c.args);
        EXPECT_TRUE(r.quiet) << c.args;
        EXPECT_EQ(c.command, r.command) << c.args;
        EXPECT_EQ(c.error, !r.error.IsEmpty()) << c.args << ": " << r.error.c_str();
    }
}

TEST(LanguageRules, FileNamesAndPictureNumbers)
{
    struct Case { Language language; const char* name; const char* file; unsigned picture; };
    const Case cases[] = {
        {L::English, "license.txt", "license.txt", 140},
        {L::German, "license.txt", "license_de.txt", 1140},
        {L::French, "setup.bmp", "setup_fr.bmp", 2140},
        {L::Spanish, "setup.bmp", "setup_es.bmp", 3140},
        {L::Italian, "a.b.txt", "a.b_it.txt", 4140},
        {L::Russian, "noext", "noext_ru", 5140},
    };
    for (const Case& c : cases) {
        SetFrontLanguage(c.language);
        char out[32] = "";
        EXPECT_TRUE(LanguageFileName(c.name, out, sizeof out)) << c.name;
        EXPECT_STREQ(c.file, out);
        EXPECT_EQ(c.picture, PictureId(140)) << LanguageCode(c.language);
    }
    // The name with its suffix must fit the buffer with its zero, or
    // nothing is written.
    SetFrontLanguage(L::German);
    char small[15] = "untouched";
    EXPECT_FALSE(LanguageFileName("license.txt", small, 14));
    EXPECT_STREQ("untouched", small);
    EXPECT_TRUE(LanguageFileName("license.txt", small, 15));
    EXPECT_STREQ("license_de.txt", small);
    SetFrontLanguage(L::English);
}

// Every language has every text: a missing one would show English in the
// middle of another language without anyone noticing.
TEST(LanguageRules, EveryLanguageHasEveryText)
{
    const TextTable* front[kLanguageCount] = {&kFrontTextsEn, &kFrontTextsDe, &kFrontTextsFr,
                                              &kFrontTextsEs, &kFrontTextsIt, &kFrontTextsRu};
    const TextTable* engine[kLanguageCount] = {&kEngineTextsEn, &kEngineTextsDe, &kEngineTextsFr,
                                               &kEngineTextsEs, &kEngineTextsIt, &kEngineTextsRu};
    const int frontCount = static_cast<int>(FrontText::Count);
    const int engineCount = static_cast<int>(worklane::EngineText::Count);
    for (int l = 0; l < kLanguageCount; ++l) {
        const char* code = LanguageCode(static_cast<Language>(l));
        EXPECT_EQ(frontCount, front[l]->count) << code;
        EXPECT_EQ(engineCount, engine[l]->count) << code;
        for (int id = 0; id < frontCount; ++id)
            EXPECT_NE(nullptr, FindText(*front[l], id)) << code << " front text " << id;
        for (int id = 0; id < engineCount; ++id)
            EXPECT_NE(nullptr, FindText(*engine[l], id)) << code << " engine text " << id;
    }
}

}  // namespace
