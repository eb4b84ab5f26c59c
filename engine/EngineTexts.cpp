#include "engine/EngineTexts.h"

extern const TextTable kEngineTextsEn, kEngineTextsDe, kEngineTextsFr, kEngineTextsEs, kEngineTextsIt,
    kEngineTextsRu;

namespace worklane {

namespace {

// In the order of Language.
const TextTable* const kTables[kLanguageCount] = {&kEngineTextsEn, &kEngineTextsDe, &kEngineTextsFr,
                                                  &kEngineTextsEs, &kEngineTextsIt, &kEngineTextsRu};

// Set by each run as it starts (Worklane.cpp); English for whoever uses
// the engine's code without a run, such as the script checker.
volatile LONG g_language = static_cast<LONG>(Language::English);

}  // namespace

Language EngineLanguage()
{
    return static_cast<Language>(g_language);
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
