// The front end's words the user sees, in the language the setup speaks.
// English gives exactly the program's original texts.
#pragma once
#include "framework/CString.h"
#include "support/LanguageRules.h"
#include "support/TextTable.h"

enum class FrontText {
    WindowTitle,        // the main window's text
    RepairQuestion,     // the question before a repair
    UninstallQuestion,  // the question before an uninstallation
    SuccessNotice,      // after an installation or a repair
    EngineMissing,      // followed by the engine's path
    RemoverMissing,     // follows the program's folder
    LicenseCaption,     // the license dialog
    LicenseAgree,
    LicenseCancel,
    Count,              // the number of texts; new ones go above
};

// The language the front end's texts and pictures are in; English until
// the application has made its choice.
void SetFrontLanguage(Language language);
Language FrontLanguage();

const char* Say(FrontText id);
// The same text in a given language, whatever the front end speaks.
const char* FrontTextIn(Language language, FrontText id);

// The resource number of a picture in the front end's language: English
// keeps the program's own numbers; each other language has its pictures
// under numbers of their own, kLanguageIdStep apart, so that the loader
// never picks one of them by the system's language.
constexpr unsigned kLanguageIdStep = 1000;
unsigned PictureId(unsigned englishId);

// A file beside the program in the front end's language: "license.txt"
// gives "license_de.txt" in German, unchanged in English.
// out holds outSize bytes; false (and out unchanged) when it does not fit.
bool LanguageFileName(const char* englishName, char* out, int outSize);
// folder followed by the language's file when it is there, else by
// englishName.
CString LanguageFile(const CString& folder, const char* englishName);
