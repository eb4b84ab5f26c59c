#include "engine/EngineTexts.h"

extern const TextTable kEngineTextsEn, kEngineTextsDe, kEngineTextsFr, kEngineTextsEs, kEngineTextsIt,
    kEngineTextsRu;

namespace worklane {

namespace {

// In the order of Language.
const TextTable* const kTables[kLanguageCount] = {&kEngineTextsEn, &kEngineTextsDe, &kEngineTextsFr,
                                                  &kEngineTextsEs, &kEngineTextsIt, &kEngineTextsRu};

// -1 until the process's choice has been taken.
volatile LONG g_language = -1;

}  // namespace

Language EngineLanguage()
{
    LONG language = g_language;
    if (language < 0) {
        language = static_cast<LONG>(ProcessLanguageChoice().language);
        InterlockedCompareExchange(&g_language, language, -1);
        language = g_language;
    }
    return static_cast<Language>(language);
}

void SetEngineLanguage(Language language)
{
    InterlockedExchange(&g_language, static_cast<LONG>(language));
}

const char* EngineTextIn(Language language, EngineText id)
{
    const char* text = FindText(*kTables[static_cast<int>(language)], static_cast<int>(id));
    if (!text)
        text = FindText(kEngineTextsEn, static_cast<int>(id));
    return text ? text : "";
}

const char* Say(EngineText id)
{
    return EngineTextIn(EngineLanguage(), id);
}

std::string SetupCaption(const std::string& product)
{
    return Say(EngineText::CaptionBefore) + product + Say(EngineText::CaptionAfter);
}

}  // namespace worklane
