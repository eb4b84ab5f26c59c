// Russian, code page 1251. Addressed with "Вы".
//
// Glossary:
//   setup (the program and its run)  установка
//   install / repair / uninstall     установить / восстановить / удалить
//   close                            закрыть
//   undo (a change)                  отменить
//   stop (a run)                     прервать
//   script                           сценарий
//   license agreement                лицензионное соглашение
//   computer, disk                   компьютер, диск
#include "engine/EngineTexts.h"
#include "support/FrontTexts.h"

namespace {

#ifdef KY_FRONT_TEXTS
using F = FrontText;
// Each entry pairs an id, cast from FrontText to int, with its text, so a text moved to another
// row must take its id along. EngineMissing ends in a colon and a space, open for a name to follow
// directly, while RemoverMissing is a whole sentence with the file name already in it. The alias F
// and this array exist only under KY_FRONT_TEXTS.
const TextEntry kFront[] = {
    {int(F::WindowTitle), "Установка Corvalene"},
    {int(F::RepairQuestion), "Восстановить Corvalene на Вашем компьютере?"},
    {int(F::UninstallQuestion), "Спасибо, что пользовались Corvalene! Удалить программу?"},
    {int(F::SuccessNotice), "Установка завершена!"},
    {int(F::EngineMissing), "Не удалось загрузить библиотеку: "},
    {int(F::RemoverMissing), "Sweepkit.dll не найден."},
    {int(F::LicenseCaption), "Лицензионное соглашение"},
    {int(F::LicenseAgree), "Принимаю"},
    {int(F::LicenseCancel), "Отмена"},
};
#endif

#ifdef KY_ENGINE_TEXTS
using E = worklane::EngineText;
// Many of these are pieces of a sentence, cut where a name or number goes, and they carry the
// spaces and line breaks around the gap themselves: "Файл " + "a.txt" + " используется другой
// программой." reads as one sentence, and trimming a piece would run words together. CaptionAlone
// therefore has no trailing space, and StoppedInUse begins with one because it continues after
// another sentence. Texts ending in a colon lead into what follows. «Отмена» inside FileInUseAfter
// must stay the same word as the button it names. DecimalPoint is a comma, as Russian writes 1,5.
const TextEntry kEngine[] = {
    {int(E::CaptionBefore), "Установка "},
    {int(E::CaptionAfter), ""},
    {int(E::CaptionAlone), "Установка"},
    {int(E::Cancel), "Отмена"},
    {int(E::StopQuestion), "Вы хотите прервать установку?\n\nВсё, что она успела сделать, будет отменено."},
    {int(E::FileInUseBefore), "Этот файл используется другой программой:\n\n"},
    {int(E::FileInUseAfter), "\n\nЗакройте эту программу и нажмите «Повтор». Нажмите «Отмена», чтобы прервать "
                             "установку; всё, что она успела сделать, будет отменено."},
    {int(E::FileBusyBefore), "Файл "},
    {int(E::FileBusyAfter), " используется другой программой."},
    {int(E::NoRoomBefore), "На диске "},
    {int(E::NoRoomAfter), " недостаточно места для этой установки."},
    {int(E::NoRoomNeeded), "\n\nТребуется: "},
    {int(E::NoRoomFree), "\nСвободно: "},
    {int(E::NoRoomEnd), "\n\nНи один шаг сценария не был выполнен. Освободите место на диске и запустите установку "
                        "снова."},
    {int(E::Byte), " байт"},
    {int(E::Bytes), " байт"},
    {int(E::DecimalPoint), ","},
    {int(E::FailureHead), "Не удалось выполнить сценарий установки.\n\nСценарий: "},
    {int(E::FailureStep), "\nШаг: "},
    {int(E::FailureReason), "\n\nПричина: "},
    {int(E::NoStepDone), "Ни один шаг сценария не был выполнен."},
    {int(E::ChangesUndone), "Изменения, внесённые установкой, отменены."},
    {int(E::ChangesUndoneExcept), "Изменения, внесённые установкой, отменены, кроме этих:"},
    {int(E::SystemError), "Системная ошибка."},
    {int(E::PhaseUndoing), "Отмена изменений"},
    {int(E::PhaseUndoingInterrupted), "Отмена прерванной установки"},
    {int(E::StoppedNotUndone), "Установка прервана. Эти изменения отменить не удалось:"},
    {int(E::InterruptedUndone), "Установка на этом компьютере была прервана, не завершившись. Внесённые ею "
                                "изменения отменены перед началом этой установки."},
    {int(E::NotUndoneHead), "\n\nЭти изменения отменить не удалось:"},
    {int(E::StoppedInUse), " Установка прервана, её изменения отменены."},
    {int(E::NoMemory), "Недостаточно памяти для выполнения сценария установки."},
    {int(E::AnotherRun), "На этом компьютере уже выполняется другая установка. Дождитесь её завершения и "
                         "запустите эту установку снова.\n\nНичего не изменено."},
    {int(E::ItemCreating), "Создание: "},
    {int(E::ItemCopying), "Копирование: "},
    {int(E::ItemDeleting), "Удаление: "},
    {int(E::ItemWriting), "Запись: "},
    {int(E::ItemRemoving), "Удаление: "},
    {int(E::ItemShortcut), "Создание ярлыка: "},
    {int(E::ItemUndoing), "Отмена: "},
    {int(E::AtLine), " в строке "},
    {int(E::LabelPath), "Путь"},
    {int(E::LabelFrom), "Откуда"},
    {int(E::LabelTo), "Куда"},
    {int(E::LabelKey), "Раздел"},
    {int(E::LabelName), "Имя"},
    {int(E::LabelValue), "Значение"},
    {int(E::LabelTarget), "Объект"},
};
#endif

}  // namespace

#ifdef KY_FRONT_TEXTS
// This stands outside the unnamed namespace, while kFront is inside it and can be named only in
// this source file. The guard must stay the same as the one around kFront, or the line would refer
// to an array that was not compiled.
KY_TEXT_TABLE(kFrontTextsRu, kFront);
#endif
#ifdef KY_ENGINE_TEXTS
// The engine's table has its own guard, so a build can take either table alone or both; the
// aliases E and F differ so that both fit into one build.
KY_TEXT_TABLE(kEngineTextsRu, kEngine);
#endif
