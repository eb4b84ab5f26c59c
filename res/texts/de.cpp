// German, code page 1252. Addressed with "Sie".
//
// Glossary:
//   setup (the program and its run)  das Setup
//   install / repair / uninstall     installieren / reparieren / deinstallieren
//   close                            schließen
//   undo (a change)                  rückgängig machen
//   stop (a run)                     abbrechen
//   script                           das Skript
//   license agreement                der Lizenzvertrag
//   computer, disk                   der Computer, der Datenträger
#include "engine/EngineTexts.h"
#include "support/FrontTexts.h"

namespace {

#ifdef KY_FRONT_TEXTS
using F = FrontText;
const TextEntry kFront[] = {
    {int(F::WindowTitle), "Corvalene-Setup"},
    {int(F::RepairQuestion), "Corvalene wird auf Ihrem Computer repariert. Möchten Sie fortfahren?"},
    {int(F::UninstallQuestion), "Danke, dass Sie Corvalene genutzt haben! Wirklich deinstallieren?"},
    {int(F::SuccessNotice), "Die Installation war erfolgreich!"},
    {int(F::EngineMissing), "Die Bibliothek konnte nicht geladen werden: "},
    {int(F::RemoverMissing), "Sweepkit.dll wurde nicht gefunden."},
    {int(F::LicenseCaption), "Lizenzvertrag"},
    {int(F::LicenseAgree), "Zustimmen"},
    {int(F::LicenseCancel), "Abbrechen"},
};
#endif

#ifdef KY_ENGINE_TEXTS
using E = worklane::EngineText;
const TextEntry kEngine[] = {
    {int(E::CaptionBefore), ""},
    {int(E::CaptionAfter), "-Setup"},
    {int(E::CaptionAlone), "Setup"},
    {int(E::Cancel), "Abbrechen"},
    {int(E::StopQuestion), "Möchten Sie das Setup abbrechen?\n\nWas es bisher getan hat, wird rückgängig gemacht."},
    {int(E::FileInUseBefore), "Eine andere Anwendung verwendet diese Datei:\n\n"},
    {int(E::FileInUseAfter), "\n\nSchließen Sie diese Anwendung, und wählen Sie dann „Wiederholen“. Mit „Abbrechen“ "
                             "beenden Sie das Setup; was es bisher getan hat, wird rückgängig gemacht."},
    {int(E::FileBusyBefore), "Die Datei "},
    {int(E::FileBusyAfter), " wird von einer anderen Anwendung verwendet."},
    {int(E::NoRoomBefore), "Auf "},
    {int(E::NoRoomAfter), " ist nicht genug Platz für dieses Setup."},
    {int(E::NoRoomNeeded), "\n\nBenötigt: "},
    {int(E::NoRoomFree), "\nFrei: "},
    {int(E::NoRoomEnd), "\n\nKein Schritt des Skripts wurde ausgeführt. Schaffen Sie Platz auf dem Datenträger, und "
                        "starten Sie das Setup dann erneut."},
    {int(E::Byte), " Byte"},
    {int(E::Bytes), " Byte"},
    {int(E::DecimalPoint), ","},
    {int(E::FailureHead), "Das Setup-Skript konnte nicht ausgeführt werden.\n\nSkript: "},
    {int(E::FailureStep), "\nSchritt: "},
    {int(E::FailureReason), "\n\nGrund: "},
    {int(E::NoStepDone), "Kein Schritt des Skripts wurde ausgeführt."},
    {int(E::ChangesUndone), "Die Änderungen des Setups wurden rückgängig gemacht."},
    {int(E::ChangesUndoneExcept), "Die Änderungen des Setups wurden rückgängig gemacht, bis auf diese:"},
    {int(E::SystemError), "Systemfehler."},
    {int(E::PhaseUndoing), "Die Änderungen werden rückgängig gemacht"},
    {int(E::PhaseUndoingInterrupted), "Ein unterbrochenes Setup wird rückgängig gemacht"},
    {int(E::StoppedNotUndone), "Das Setup wurde abgebrochen. Diese Änderungen konnten nicht rückgängig gemacht "
                               "werden:"},
    {int(E::InterruptedUndone), "Ein Setup auf diesem Computer wurde unterbrochen, bevor es fertig war. Seine "
                                "Änderungen wurden rückgängig gemacht, bevor dieses Setup begann."},
    {int(E::NotUndoneHead), "\n\nDiese Änderungen konnten nicht rückgängig gemacht werden:"},
    {int(E::StoppedInUse), " Das Setup wurde abgebrochen, und seine Änderungen wurden rückgängig gemacht."},
    {int(E::NoMemory), "Der Arbeitsspeicher reichte nicht aus, um das Setup-Skript auszuführen."},
    {int(E::AnotherRun), "Auf diesem Computer läuft bereits ein anderes Setup. Warten Sie, bis es beendet ist, und "
                         "starten Sie dieses dann erneut.\n\nEs wurde nichts geändert."},
    {int(E::ItemCreating), "Wird erstellt: "},
    {int(E::ItemCopying), "Wird kopiert: "},
    {int(E::ItemDeleting), "Wird gelöscht: "},
    {int(E::ItemWriting), "Wird geschrieben: "},
    {int(E::ItemRemoving), "Wird entfernt: "},
    {int(E::ItemShortcut), "Neue Verknüpfung: "},
    {int(E::ItemUndoing), "Rückgängig: "},
    {int(E::AtLine), " in Zeile "},
    {int(E::LabelPath), "Pfad"},
    {int(E::LabelFrom), "Von"},
    {int(E::LabelTo), "Nach"},
    {int(E::LabelKey), "Schlüssel"},
    {int(E::LabelName), "Name"},
    {int(E::LabelValue), "Wert"},
    {int(E::LabelTarget), "Ziel"},
};
#endif

}  // namespace

#ifdef KY_FRONT_TEXTS
KY_TEXT_TABLE(kFrontTextsDe, kFront);
#endif
#ifdef KY_ENGINE_TEXTS
KY_TEXT_TABLE(kEngineTextsDe, kEngine);
#endif
