// English: the program's original words, and the fallback for any text
// another language's table lacks. Code page 1252 (plain ASCII here).
#include "engine/EngineTexts.h"
#include "support/FrontTexts.h"

namespace {

#ifdef KY_FRONT_TEXTS
using F = FrontText;
const TextEntry kFront[] = {
    {int(F::WindowTitle), "Corvalene Setup"},
    {int(F::RepairQuestion), "This will repair Corvalene on your computer. Are you sure?"},
    {int(F::UninstallQuestion), "Thank you for using Corvalene! Are you sure to Uninstall? "},
    {int(F::SuccessNotice), "Installation Succeed!"},
    {int(F::EngineMissing), "LoadLibrary Fail: "},
    {int(F::RemoverMissing), "Sweepkit.dll not find"},
    {int(F::LicenseCaption), "License Agreement"},
    {int(F::LicenseAgree), "I Agree"},
    {int(F::LicenseCancel), "Cancel"},
};
#endif

#ifdef KY_ENGINE_TEXTS
using E = worklane::EngineText;
const TextEntry kEngine[] = {
    {int(E::CaptionBefore), ""},
    {int(E::CaptionAfter), " Setup"},
    {int(E::CaptionAlone), "Setup"},
    {int(E::Cancel), "Cancel"},
    {int(E::StopQuestion), "Do you want to stop the setup?\n\nWhat it has done so far will be undone."},
    {int(E::FileInUseBefore), "Another program is using this file:\n\n"},
    {int(E::FileInUseAfter), "\n\nClose that program, then choose Retry. Choose Cancel to stop the setup; what it "
                             "has done so far will be undone."},
    {int(E::FileBusyBefore), "The file "},
    {int(E::FileBusyAfter), " is in use by another program."},
    {int(E::NoRoomBefore), "There is not enough room on "},
    {int(E::NoRoomAfter), " for this setup."},
    {int(E::NoRoomNeeded), "\n\nNeeded: "},
    {int(E::NoRoomFree), "\nFree: "},
    {int(E::NoRoomEnd), "\n\nNo step of the script was carried out. Make room on the disk, then run the setup "
                        "again."},
    {int(E::Byte), " byte"},
    {int(E::Bytes), " bytes"},
    {int(E::DecimalPoint), "."},
    {int(E::FailureHead), "The setup script could not be carried out.\n\nScript: "},
    {int(E::FailureStep), "\nStep: "},
    {int(E::FailureReason), "\n\nReason: "},
    {int(E::NoStepDone), "No step of the script was carried out."},
    {int(E::ChangesUndone), "The changes the setup had made were undone."},
    {int(E::ChangesUndoneExcept), "The changes the setup had made were undone, except these:"},
    {int(E::SystemError), "System error."},
    {int(E::PhaseUndoing), "Undoing the changes"},
    {int(E::PhaseUndoingInterrupted), "Undoing an interrupted run"},
    {int(E::StoppedNotUndone), "The setup was stopped. These changes could not be undone:"},
    {int(E::InterruptedUndone), "A setup run on this computer was interrupted before it had finished. What it had "
                                "changed was undone before this run started."},
    {int(E::NotUndoneHead), "\n\nThese changes could not be undone:"},
    {int(E::StoppedInUse), " The setup was stopped and its changes were undone."},
    {int(E::NoMemory), "There was not enough memory to carry out the setup script."},
    {int(E::AnotherRun), "Another setup is already running on this computer. Wait until it has finished, then "
                         "start this one again.\n\nNothing was changed."},
    {int(E::ItemCreating), "Creating "},
    {int(E::ItemCopying), "Copying "},
    {int(E::ItemDeleting), "Deleting "},
    {int(E::ItemWriting), "Writing "},
    {int(E::ItemRemoving), "Removing "},
    {int(E::ItemShortcut), "Creating the shortcut "},
    {int(E::ItemUndoing), "Undoing "},
    {int(E::AtLine), " at line "},
    {int(E::LabelPath), "Path"},
    {int(E::LabelFrom), "From"},
    {int(E::LabelTo), "To"},
    {int(E::LabelKey), "Key"},
    {int(E::LabelName), "Name"},
    {int(E::LabelValue), "Value"},
    {int(E::LabelTarget), "Target"},
};
#endif

}  // namespace

#ifdef KY_FRONT_TEXTS
KY_TEXT_TABLE(kFrontTextsEn, kFront);
#endif
#ifdef KY_ENGINE_TEXTS
KY_TEXT_TABLE(kEngineTextsEn, kEngine);
#endif
