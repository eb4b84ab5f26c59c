#include "support/FrontTexts.h"
#include "framework/CFileFind.h"

extern const TextTable kFrontTextsEn, kFrontTextsDe, kFrontTextsFr, kFrontTextsEs, kFrontTextsIt,
    kFrontTextsRu;

namespace {

// In the order of Language.
const TextTable* const kTables[kLanguageCount] = {&kFrontTextsEn, &kFrontTextsDe, &kFrontTextsFr,
                                                  &kFrontTextsEs, &kFrontTextsIt, &kFrontTextsRu};

Language g_language = Language::English;

}  // namespace

void SetFrontLanguage(Language language)
{
    g_language = language;
}

Language FrontLanguage()
{
    return g_language;
}

const char* FrontTextIn(Language language, FrontText id)
{
    const char* text = FindText(*kTables[static_cast<int>(language)], static_cast<int>(id));
    if (!text)
        text = FindText(kFrontTextsEn, static_cast<int>(id));
    return text ? text : "";
}

const char* Say(FrontText id)
{
    return FrontTextIn(g_language, id);
}

unsigned PictureId(unsigned englishId)
{
    return englishId + kLanguageIdStep * static_cast<unsigned>(g_language);
}

bool LanguageFileName(const char* englishName, char* out, int outSize)
{
    int length = lstrlenA(englishName);
    if (g_language == Language::English) {
        if (length >= outSize)
            return false;
        lstrcpynA(out, englishName, outSize);
        return true;
    }
    int dot = length;
    for (int i = 0; i < length; ++i)
        if (englishName[i] == '.')
            dot = i;
    const char* code = LanguageCode(g_language);
    if (length + 3 >= outSize)
        return false;
    int n = 0;
    for (int i = 0; i < dot; ++i)
        out[n++] = englishName[i];
    out[n++] = '_';
    out[n++] = code[0];
    out[n++] = code[1];
    for (int i = dot; i < length; ++i)
        out[n++] = englishName[i];
    out[n] = '\0';
    return true;
}

CString LanguageFile(const CString& folder, const char* englishName)
{
    char name[64];
    if (g_language != Language::English && LanguageFileName(englishName, name, sizeof name)) {
        CString own = folder + name;
        if (FileExists(own))
            return own;
    }
    return folder + englishName;
}
