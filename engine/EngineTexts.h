// The engine's words the user sees, in the language the setup speaks: the
// same choice as the front end's, taken from the same rules and the same
// process (support/LanguageRules.h). English gives the engine's original
// texts. A text with something put into it comes in pieces around it
// ("...Before", "...After").
#pragma once
#include "support/LanguageRules.h"
#include "support/TextTable.h"

#include <string>

namespace worklane {

enum class EngineText {
    CaptionBefore,        // the window caption around the product's name
    CaptionAfter,
    CaptionAlone,         // the caption with no product name
    Cancel,               // the progress window's button
    StopQuestion,
    FileInUseBefore,      // the question around a file's path
    FileInUseAfter,
    FileBusyBefore,       // the reason a stopped run gives, around the path
    FileBusyAfter,
    NoRoomBefore,         // around the volume
    NoRoomAfter,
    NoRoomNeeded,         // before the sizes
    NoRoomFree,
    NoRoomEnd,
    Byte,
    Bytes,
    DecimalPoint,
    FailureHead,          // before the script's path
    FailureStep,
    FailureReason,
    NoStepDone,
    ChangesUndone,
    ChangesUndoneExcept,
    SystemError,
    PhaseUndoing,
    PhaseUndoingInterrupted,
    StoppedNotUndone,
    InterruptedUndone,
    NotUndoneHead,
    StoppedInUse,
    NoMemory,
    AnotherRun,
    ItemCreating,         // before a folder's path
    ItemCopying,
    ItemDeleting,
    ItemWriting,
    ItemRemoving,
    ItemShortcut,
    ItemUndoing,
    AtLine,               // "<copy> at line 12"
    LabelPath,            // the names of a failed step's details
    LabelFrom,
    LabelTo,
    LabelKey,
    LabelName,
    LabelValue,
    LabelTarget,
    Count,                // the number of texts; new ones go above
};

// The language the engine's texts are in: English until a run sets the
// process's choice (or a test another language).
Language EngineLanguage();
void SetEngineLanguage(Language language);

const char* Say(EngineText id);
const char* EngineTextIn(Language language, EngineText id);

// The window caption for a product: "Corvalene Setup" in English.
std::string SetupCaption(const std::string& product);

}  // namespace worklane
