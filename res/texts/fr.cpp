// French, code page 1252. Addressed with "vous"; a non-breaking space
// stands before "?", "!" and ":" as French typesetting wants.
//
// Glossary:
//   setup (the program and its run)  l’installation
//   install / repair / uninstall     installer / réparer / désinstaller
//   close                            fermer
//   undo (a change)                  annuler
//   stop (a run)                     arrêter
//   script                           le script
//   license agreement                le contrat de licence
//   computer, disk                   l’ordinateur, le disque
#include "engine/EngineTexts.h"
#include "support/FrontTexts.h"

namespace {

#ifdef KY_FRONT_TEXTS
using F = FrontText;
const TextEntry kFront[] = {
    {int(F::WindowTitle), "Installation de Corvalene"},
    {int(F::RepairQuestion), "Corvalene va être réparé sur votre ordinateur. Voulez-vous continuer ?"},
    {int(F::UninstallQuestion), "Merci d’avoir utilisé Corvalene ! Voulez-vous vraiment le désinstaller ?"},
    {int(F::SuccessNotice), "Installation réussie !"},
    {int(F::EngineMissing), "Impossible de charger la bibliothèque : "},
    {int(F::RemoverMissing), "Sweepkit.dll est introuvable."},
    {int(F::LicenseCaption), "Contrat de licence"},
    {int(F::LicenseAgree), "J’accepte"},
    {int(F::LicenseCancel), "Annuler"},
};
#endif

#ifdef KY_ENGINE_TEXTS
using E = worklane::EngineText;
const TextEntry kEngine[] = {
    {int(E::CaptionBefore), "Installation de "},
    {int(E::CaptionAfter), ""},
    {int(E::CaptionAlone), "Installation"},
    {int(E::Cancel), "Annuler"},
    {int(E::StopQuestion), "Voulez-vous arrêter l’installation ?\n\nTout ce qu’elle a fait jusqu’ici sera annulé."},
    {int(E::FileInUseBefore), "Un autre programme utilise ce fichier :\n\n"},
    {int(E::FileInUseAfter), "\n\nFermez ce programme, puis choisissez Réessayer. Choisissez Annuler pour arrêter "
                             "l’installation ; tout ce qu’elle a fait jusqu’ici sera annulé."},
    {int(E::FileBusyBefore), "Le fichier "},
    {int(E::FileBusyAfter), " est utilisé par un autre programme."},
    {int(E::NoRoomBefore), "Il n’y a pas assez de place sur "},
    {int(E::NoRoomAfter), " pour cette installation."},
    {int(E::NoRoomNeeded), "\n\nNécessaire : "},
    {int(E::NoRoomFree), "\nDisponible : "},
    {int(E::NoRoomEnd), "\n\nAucune étape du script n’a été exécutée. Libérez de la place sur le disque, puis "
                        "relancez l’installation."},
    {int(E::Byte), " octet"},
    {int(E::Bytes), " octets"},
    {int(E::DecimalPoint), ","},
    {int(E::FailureHead), "Le script d’installation n’a pas pu être exécuté.\n\nScript : "},
    {int(E::FailureStep), "\nÉtape : "},
    {int(E::FailureReason), "\n\nRaison : "},
    {int(E::NoStepDone), "Aucune étape du script n’a été exécutée."},
    {int(E::ChangesUndone), "Les modifications faites par l’installation ont été annulées."},
    {int(E::ChangesUndoneExcept), "Les modifications faites par l’installation ont été annulées, sauf celles-ci :"},
    {int(E::SystemError), "Erreur système."},
    {int(E::PhaseUndoing), "Annulation des modifications"},
    {int(E::PhaseUndoingInterrupted), "Annulation d’une installation interrompue"},
    {int(E::StoppedNotUndone), "L’installation a été arrêtée. Ces modifications n’ont pas pu être annulées :"},
    {int(E::InterruptedUndone), "Une installation sur cet ordinateur a été interrompue avant d’avoir fini. Ses "
                                "modifications ont été annulées avant le début de celle-ci."},
    {int(E::NotUndoneHead), "\n\nCes modifications n’ont pas pu être annulées :"},
    {int(E::StoppedInUse), " L’installation a été arrêtée et ses modifications ont été annulées."},
    {int(E::NoMemory), "La mémoire n’a pas suffi pour exécuter le script d’installation."},
    {int(E::AnotherRun), "Une autre installation est déjà en cours sur cet ordinateur. Attendez qu’elle soit "
                         "terminée, puis relancez celle-ci.\n\nRien n’a été modifié."},
    {int(E::ItemCreating), "Création de "},
    {int(E::ItemCopying), "Copie de "},
    {int(E::ItemDeleting), "Suppression de "},
    {int(E::ItemWriting), "Écriture de "},
    {int(E::ItemRemoving), "Suppression de "},
    {int(E::ItemShortcut), "Création du raccourci "},
    {int(E::ItemUndoing), "Annulation : "},
    {int(E::AtLine), " à la ligne "},
    {int(E::LabelPath), "Chemin"},
    {int(E::LabelFrom), "De"},
    {int(E::LabelTo), "Vers"},
    {int(E::LabelKey), "Clé"},
    {int(E::LabelName), "Nom"},
    {int(E::LabelValue), "Valeur"},
    {int(E::LabelTarget), "Cible"},
};
#endif

}  // namespace

#ifdef KY_FRONT_TEXTS
KY_TEXT_TABLE(kFrontTextsFr, kFront);
#endif
#ifdef KY_ENGINE_TEXTS
KY_TEXT_TABLE(kEngineTextsFr, kEngine);
#endif
