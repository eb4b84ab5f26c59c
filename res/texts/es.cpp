// Spanish, code page 1252. Addressed with "usted".
//
// Glossary:
//   setup (the program and its run)  la instalación
//   install / repair / uninstall     instalar / reparar / desinstalar
//   close                            cerrar
//   undo (a change)                  deshacer
//   stop (a run)                     detener
//   script                           el script
//   license agreement                el contrato de licencia
//   computer, disk                   el equipo, el disco
#include "engine/EngineTexts.h"
#include "support/FrontTexts.h"

namespace {

#ifdef KY_FRONT_TEXTS
using F = FrontText;
const TextEntry kFront[] = {
    {int(F::WindowTitle), "Instalación de Corvalene"},
    {int(F::RepairQuestion), "Se reparará Corvalene en su equipo. ¿Desea continuar?"},
    {int(F::UninstallQuestion), "¡Gracias por usar Corvalene! ¿Seguro que desea desinstalarlo?"},
    {int(F::SuccessNotice), "¡Instalación completada!"},
    {int(F::EngineMissing), "No se pudo cargar la biblioteca: "},
    {int(F::RemoverMissing), "Sweepkit.dll no se encuentra."},
    {int(F::LicenseCaption), "Contrato de licencia"},
    {int(F::LicenseAgree), "Acepto"},
    {int(F::LicenseCancel), "Cancelar"},
};
#endif

#ifdef KY_ENGINE_TEXTS
using E = worklane::EngineText;
const TextEntry kEngine[] = {
    {int(E::CaptionBefore), "Instalación de "},
    {int(E::CaptionAfter), ""},
    {int(E::CaptionAlone), "Instalación"},
    {int(E::Cancel), "Cancelar"},
    {int(E::StopQuestion), "¿Desea detener la instalación?\n\nSe deshará todo lo que ha hecho hasta ahora."},
    {int(E::FileInUseBefore), "Otro programa está usando este archivo:\n\n"},
    {int(E::FileInUseAfter), "\n\nCierre ese programa y elija Reintentar. Elija Cancelar para detener la "
                             "instalación; se deshará todo lo que ha hecho hasta ahora."},
    {int(E::FileBusyBefore), "El archivo "},
    {int(E::FileBusyAfter), " está en uso por otro programa."},
    {int(E::NoRoomBefore), "No hay espacio suficiente en "},
    {int(E::NoRoomAfter), " para esta instalación."},
    {int(E::NoRoomNeeded), "\n\nNecesario: "},
    {int(E::NoRoomFree), "\nLibre: "},
    {int(E::NoRoomEnd), "\n\nNo se llevó a cabo ningún paso del script. Libere espacio en el disco y vuelva a "
                        "ejecutar la instalación."},
    {int(E::Byte), " byte"},
    {int(E::Bytes), " bytes"},
    {int(E::DecimalPoint), ","},
    {int(E::FailureHead), "No se pudo llevar a cabo el script de instalación.\n\nScript: "},
    {int(E::FailureStep), "\nPaso: "},
    {int(E::FailureReason), "\n\nMotivo: "},
    {int(E::NoStepDone), "No se llevó a cabo ningún paso del script."},
    {int(E::ChangesUndone), "Se deshicieron los cambios que había hecho la instalación."},
    {int(E::ChangesUndoneExcept), "Se deshicieron los cambios que había hecho la instalación, salvo estos:"},
    {int(E::SystemError), "Error del sistema."},
    {int(E::PhaseUndoing), "Deshaciendo los cambios"},
    {int(E::PhaseUndoingInterrupted), "Deshaciendo una instalación interrumpida"},
    {int(E::StoppedNotUndone), "Se detuvo la instalación. Estos cambios no se pudieron deshacer:"},
    {int(E::InterruptedUndone), "Una instalación en este equipo se interrumpió antes de terminar. Lo que había "
                                "cambiado se deshizo antes de empezar esta."},
    {int(E::NotUndoneHead), "\n\nEstos cambios no se pudieron deshacer:"},
    {int(E::StoppedInUse), " Se detuvo la instalación y se deshicieron sus cambios."},
    {int(E::NoMemory), "No había memoria suficiente para llevar a cabo el script de instalación."},
    {int(E::AnotherRun), "Ya hay otra instalación en curso en este equipo. Espere a que termine y vuelva a iniciar "
                         "esta.\n\nNo se ha cambiado nada."},
    {int(E::ItemCreating), "Creando "},
    {int(E::ItemCopying), "Copiando "},
    {int(E::ItemDeleting), "Eliminando "},
    {int(E::ItemWriting), "Escribiendo "},
    {int(E::ItemRemoving), "Quitando "},
    {int(E::ItemShortcut), "Creando acceso directo "},
    {int(E::ItemUndoing), "Deshaciendo "},
    {int(E::AtLine), " en la línea "},
    {int(E::LabelPath), "Ruta"},
    {int(E::LabelFrom), "Desde"},
    {int(E::LabelTo), "Hacia"},
    {int(E::LabelKey), "Clave"},
    {int(E::LabelName), "Nombre"},
    {int(E::LabelValue), "Valor"},
    {int(E::LabelTarget), "Destino"},
};
#endif

}  // namespace

#ifdef KY_FRONT_TEXTS
KY_TEXT_TABLE(kFrontTextsEs, kFront);
#endif
#ifdef KY_ENGINE_TEXTS
KY_TEXT_TABLE(kEngineTextsEs, kEngine);
#endif
