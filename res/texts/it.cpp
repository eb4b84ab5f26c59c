// Italian, code page 1252. Addressed with "Lei".
//
// Glossary:
//   setup (the program and its run)  l'installazione
//   install / repair / uninstall     installare / riparare / disinstallare
//   close                            chiudere
//   undo (a change)                  annullare
//   stop (a run)                     interrompere
//   script                           lo script
//   license agreement                il contratto di licenza
//   computer, disk                   il computer, il disco
#include "engine/EngineTexts.h"
#include "support/FrontTexts.h"

namespace {

#ifdef KY_FRONT_TEXTS
using F = FrontText;
const TextEntry kFront[] = {
    {int(F::WindowTitle), "Installazione di Corvalene"},
    {int(F::RepairQuestion), "Corvalene verrà riparato sul Suo computer. Vuole continuare?"},
    {int(F::UninstallQuestion), "Grazie per aver usato Corvalene! Vuole davvero disinstallarlo?"},
    {int(F::SuccessNotice), "Installazione completata!"},
    {int(F::EngineMissing), "Impossibile caricare la libreria: "},
    {int(F::RemoverMissing), "Sweepkit.dll non trovato."},
    {int(F::LicenseCaption), "Contratto di licenza"},
    {int(F::LicenseAgree), "Accetto"},
    {int(F::LicenseCancel), "Annulla"},
};
#endif

#ifdef KY_ENGINE_TEXTS
using E = worklane::EngineText;
const TextEntry kEngine[] = {
    {int(E::CaptionBefore), "Installazione di "},
    {int(E::CaptionAfter), ""},
    {int(E::CaptionAlone), "Installazione"},
    {int(E::Cancel), "Annulla"},
    {int(E::StopQuestion), "Vuole interrompere l'installazione?\n\nTutto ciò che ha fatto finora verrà annullato."},
    {int(E::FileInUseBefore), "Un altro programma sta usando questo file:\n\n"},
    {int(E::FileInUseAfter), "\n\nChiuda quel programma, poi scelga Riprova. Scelga Annulla per interrompere "
                             "l'installazione; tutto ciò che ha fatto finora verrà annullato."},
    {int(E::FileBusyBefore), "Il file "},
    {int(E::FileBusyAfter), " è in uso da parte di un altro programma."},
    {int(E::NoRoomBefore), "Non c'è spazio sufficiente su "},
    {int(E::NoRoomAfter), " per questa installazione."},
    {int(E::NoRoomNeeded), "\n\nNecessario: "},
    {int(E::NoRoomFree), "\nLibero: "},
    {int(E::NoRoomEnd), "\n\nNessun passo dello script è stato eseguito. Liberi spazio sul disco, poi avvii di "
                        "nuovo l'installazione."},
    {int(E::Byte), " byte"},
    {int(E::Bytes), " byte"},
    {int(E::DecimalPoint), ","},
    {int(E::FailureHead), "Non è stato possibile eseguire lo script di installazione.\n\nScript: "},
    {int(E::FailureStep), "\nPasso: "},
    {int(E::FailureReason), "\n\nMotivo: "},
    {int(E::NoStepDone), "Nessun passo dello script è stato eseguito."},
    {int(E::ChangesUndone), "Le modifiche fatte dall'installazione sono state annullate."},
    {int(E::ChangesUndoneExcept), "Le modifiche fatte dall'installazione sono state annullate, tranne queste:"},
    {int(E::SystemError), "Errore di sistema."},
    {int(E::PhaseUndoing), "Annullamento delle modifiche"},
    {int(E::PhaseUndoingInterrupted), "Annullamento di un'installazione interrotta"},
    {int(E::StoppedNotUndone), "L'installazione è stata interrotta. Non è stato possibile annullare queste "
                               "modifiche:"},
    {int(E::InterruptedUndone), "Un'installazione su questo computer è stata interrotta prima di finire. Le sue "
                                "modifiche sono state annullate prima dell'avvio di questa."},
    {int(E::NotUndoneHead), "\n\nNon è stato possibile annullare queste modifiche:"},
    {int(E::StoppedInUse), " L'installazione è stata interrotta e le sue modifiche sono state annullate."},
    {int(E::NoMemory), "Memoria insufficiente per eseguire lo script di installazione."},
    {int(E::AnotherRun), "Un'altra installazione è già in corso su questo computer. Attenda che finisca, poi avvii "
                         "di nuovo questa.\n\nNon è stato modificato nulla."},
    {int(E::ItemCreating), "Creazione di "},
    {int(E::ItemCopying), "Copia di "},
    {int(E::ItemDeleting), "Eliminazione di "},
    {int(E::ItemWriting), "Scrittura di "},
    {int(E::ItemRemoving), "Rimozione di "},
    {int(E::ItemShortcut), "Nuovo collegamento: "},
    {int(E::ItemUndoing), "Annullamento di "},
    {int(E::AtLine), " alla riga "},
    {int(E::LabelPath), "Percorso"},
    {int(E::LabelFrom), "Da"},
    {int(E::LabelTo), "A"},
    {int(E::LabelKey), "Chiave"},
    {int(E::LabelName), "Nome"},
    {int(E::LabelValue), "Valore"},
    {int(E::LabelTarget), "Destinazione"},
};
#endif

}  // namespace

#ifdef KY_FRONT_TEXTS
KY_TEXT_TABLE(kFrontTextsIt, kFront);
#endif
#ifdef KY_ENGINE_TEXTS
KY_TEXT_TABLE(kEngineTextsIt, kEngine);
#endif
