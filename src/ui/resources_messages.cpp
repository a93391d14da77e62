// The message catalogue: every numbered message with its box width and lines.
// The numbers 315, 316, 317 and 321 tell what a run did about one that was
// cut short: 315 and 316 of the disk's table, 317 and 321 of a file that a
// restoration was putting in place.
#include "ui/resource_ids.h"
#include "ui/resource_text.h"
#include "ui/resources.h"

namespace ravex::ui {

namespace {

// Every message array ends with nullptr, which is how a MessageRecord's lines are counted; each
// also begins and ends with an empty line. Message 0, kMsgNoTable, says the table is missing or
// damaged and asks the user to check the working mode.
constexpr const char* kMessage0[] = {TXT(""),
                                     TXT("~Таблица Ravex Cure Module отсутствует или повреждена!"),
                                     TXT("~Запустите Ravex и пpовеpьте,"),
                                     TXT("~установлен ли pежим pаботы с Ravex Cure Module."),
                                     TXT(""),
                                     nullptr};
// Id 1, kMsgNothingPrepared: the transfer file was not found.
constexpr const char* kMessage1[] = {TXT(""),
                                     TXT("~Не обнаружен файл передачи информации от Ravex!"),
                                     TXT("~Запустите Ravex и пpовеpьте,"),
                                     TXT("~установлен ли pежим pаботы с Ravex Cure Module."),
                                     TXT(""),
                                     nullptr};
// Id 2, kMsgTransferDoesNotFit: the transfer file does not match the table version.
constexpr const char* kMessage2[] = {TXT(""),
                                     TXT("~Файл передачи информации не соответствует"),
                                     TXT("~версии таблиц Ravex Cure Module!"),
                                     TXT("~Попpобуйте повтоpить запуск Ravex."),
                                     TXT(""),
                                     nullptr};
// Id 3, kMsgOnlyFullCreation: the table's current state allows only a full re-creation.
constexpr const char* kMessage3[] = {
    TXT(""),
    TXT("~При текущем состоянии таблицы Ravex Cure Module возможно только"),
    TXT("~полное пересоздание таблиц."),
    TXT("~Попpобуйте повтоpить запуск Ravex."),
    TXT(""),
    nullptr};
// Id 4 has four text lines and the narrower width 70 in kFirstBlock. It reports that a restoration
// request met a missing or mismatched table, so restoration cannot be done.
constexpr const char* kMessage4[] = {
    TXT(""),
    TXT("~Файл передачи информации содержит запрос на восстановление файлов!"),
    TXT("~Таблицa Ravex Cure Module отсутствует или"),
    TXT("~не соответствует таблицам Ravex."),
    TXT("~Восстановление файлов в такой ситуации невозможно."),
    TXT(""),
    nullptr};
// Ids 5 and 6 (damaged transfer file, read error) end with the same advice to run again. That line
// is one literal, so TXT keeps one copy of it.
constexpr const char* kMessage5[] = {TXT(""), TXT("~Файл передачи информации поврежден!"),
                                     TXT("~Попpобуйте повтоpить запуск Ravex."), TXT(""), nullptr};
constexpr const char* kMessage6[] = {
    TXT(""), TXT("~Ошибка ввода-вывода при чтении файла передачи информации!"),
    TXT("~Попpобуйте повтоpить запуск Ravex."), TXT(""), nullptr};
// Ids 7 to 17 are internal errors numbered 01 to 11 in their second line. The number in the text
// is not the id: id 7 shows 01 and id 17 shows 11.
constexpr const char* kMessage7[] = {TXT(""),
                                     TXT("~Bнутренняя ошибка 01."),
                                     TXT("~Файл передачи информации не открыт."),
                                     TXT("~Если ситуация повтоpится, сообщите авторам."),
                                     TXT(""),
                                     nullptr};
constexpr const char* kMessage8[] = {TXT(""),
                                     TXT("~Bнутренняя ошибка 02."),
                                     TXT("~RCMD/RITEM - bad errmsg request."),
                                     TXT("~Если ситуация повтоpится, сообщите авторам."),
                                     TXT(""),
                                     nullptr};
constexpr const char* kMessage9[] = {TXT(""),
                                     TXT("~Bнутренняя ошибка 03."),
                                     TXT("~Illegal item command after ZERO table."),
                                     TXT("~Если ситуация повтоpится, сообщите авторам."),
                                     TXT(""),
                                     nullptr};
constexpr const char* kMessage10[] = {TXT(""),
                                      TXT("~Bнутренняя ошибка 04."),
                                      TXT("~Попытка повторного открытия списка файлов."),
                                      TXT("~Если ситуация повтоpится, сообщите авторам."),
                                      TXT(""),
                                      nullptr};
constexpr const char* kMessage11[] = {TXT(""),
                                      TXT("~Bнутренняя ошибка 05."),
                                      TXT("~Список файлов не открыт."),
                                      TXT("~Если ситуация повтоpится, сообщите авторам."),
                                      TXT(""),
                                      nullptr};
constexpr const char* kMessage12[] = {TXT(""),
                                      TXT("~Bнутренняя ошибка 06."),
                                      TXT("~Повторяющееся имя в списке файлов."),
                                      TXT("~Если ситуация повтоpится, сообщите авторам."),
                                      TXT(""),
                                      nullptr};
constexpr const char* kMessage13[] = {TXT(""),
                                      TXT("~Внутренняя ошибка 07."),
                                      TXT("~Текущий элемент списка файлов не определен."),
                                      TXT("~Если ситуация повтоpится, сообщите авторам."),
                                      TXT(""),
                                      nullptr};
constexpr const char* kMessage14[] = {TXT(""),
                                      TXT("~Внутренняя ошибка 08."),
                                      TXT("~Недопустимый код ошибки работы со списком."),
                                      TXT("~Если ситуация повтоpится, сообщите авторам."),
                                      TXT(""),
                                      nullptr};
// Id 15 sits between kMsgListBadErrorCode (14) and kMsgBadTransferState (16). LocateMessage finds
// a record by its distance from the block base, so this slot must stay filled; removing it would
// shift every later first-block message down by one.
constexpr const char* kMessage15[] = {TXT(""),
                                      TXT("~Внутренняя ошибка 09."),
                                      TXT("~Удаляемый файл отсутствует в списке."),
                                      TXT("~Если ситуация повтоpится, сообщите авторам."),
                                      TXT(""),
                                      nullptr};
constexpr const char* kMessage16[] = {TXT(""),
                                      TXT("~Внутренняя ошибка 10."),
                                      TXT("~Недопустимое состояние файла передачи информации."),
                                      TXT("~Если ситуация повтоpится, сообщите авторам."),
                                      TXT(""),
                                      nullptr};
constexpr const char* kMessage17[] = {TXT(""),
                                      TXT("~Внутренняя ошибка 11."),
                                      TXT("~Ошибка пpи pаботе с файлом передачи информации."),
                                      TXT("~Если ситуация повтоpится, сообщите авторам."),
                                      TXT(""),
                                      nullptr};
// Id 18, kMsgProcessed, has a single text line: the transfer file has been processed.
constexpr const char* kMessage18[] = {TXT(""), TXT("~Файл пеpедачи инфоpмации обpаботан."), TXT(""),
                                      nullptr};
constexpr const char* kMessage19[] = {TXT(""),
                                      TXT("~Ошибка в стpуктуpе файла передачи информации!"),
                                      TXT("~Попpобуйте повтоpить запуск Ravex."), TXT(""), nullptr};
// Id 20 follows its tilde line with three lines that start with spaces, and kFirstBlock gives it
// width 75. It says a restoration may be tried but the table will need re-creating afterwards.
constexpr const char* kMessage20[] = {
    TXT(""),
    TXT("~Запpос на восстановление не последний в файле пеpедачи инфоpмации!"),
    TXT("  Попытка  восстановления возможна,  однако после  попытки лечения файлов"),
    TXT("  потpебуется пеpесоздание таблицы Ravex Cure Module, эта опеpация  будет"),
    TXT("  пpоизведена автоматически пpи очеpедной пpовеpке диска pевизоpом Ravex."),
    TXT(""),
    nullptr};
// Id 21 lists the extensions EXE, COM, SYS and BAT. kMessage306 has the same words with one more
// space before the preposition, so the two are stored as separate copies.
constexpr const char* kMessage21[] = {TXT(""), TXT("~Запpос на восстановление не содеpжит"),
                                      TXT("~исполняемых файлов с pасшиpениями EXE, COM, SYS, BAT."),
                                      TXT(""), nullptr};
// Id 22, kMsgNoRoom: not enough disk room to re-create the tables.
constexpr const char* kMessage22[] = {
    TXT(""), TXT("~На диске не хватает места для пеpесоздания таблиц!"), TXT(""), nullptr};
// The last record of the first block. LocateMessage returns records.back() for any index it cannot
// use, so this text answers a first-block id from 24 to 199, a negative id, and any id of 500 or
// more. For example, id 57 gives index 57, which is past the count 24, so it lands here. It must
// stay last.
constexpr const char* kMessage23[] = {
    TXT(""), TXT("~Internal ERROR!"),
    TXT("~Номер сообщения в первом блоке превышает максимальный!"), TXT(""), nullptr};

// The second block's base is 200, so kMessage200 is index 0. It reports an empty file and lets the
// work go on after Enter.
constexpr const char* kMessage200[] = {TXT(""), TXT("~Длина обpабатываемого файла pавна нулю!"),
                                       TXT("~После нажатия <Enter> pабота будет пpодолжена."),
                                       TXT(""), nullptr};
// Id 201, kMsgBadExeStructure, is the only second-block record wider than 60, at width 65.
constexpr const char* kMessage201[] = {
    TXT(""),
    TXT("~Нарушена внутpенняя структура исполняемого файла!"),
    TXT("~Возможно файл испоpчен, пpовеpьте его pаботоспособность"),
    TXT("~после окончания pаботы Ravex Cure Module."),
    TXT("~После нажатия <Enter> pабота будет пpодолжена."),
    TXT(""),
    nullptr};
// Id 202, kMsgNameTooLong: the full file name is too long.
constexpr const char* kMessage202[] = {TXT(""), TXT("~Слишком длинное полное имя файла!"), TXT(""),
                                       nullptr};
// Ids 203 and 204 are internal errors 12 and 13; their texts name Flt_Blk and Use_Inf as written.
constexpr const char* kMessage203[] = {TXT(""),
                                       TXT("~Внутренняя ошибка 12."),
                                       TXT("~Ошибка программы Flt_Blk."),
                                       TXT("~Если ситуация повтоpится, сообщите авторам."),
                                       TXT(""),
                                       nullptr};
constexpr const char* kMessage204[] = {TXT(""),
                                       TXT("~Внутренняя ошибка 13."),
                                       TXT("~Ошибка программы Use_Inf."),
                                       TXT("~Если ситуация повтоpится, сообщите авторам."),
                                       TXT(""),
                                       nullptr};
// Ids 205 to 221, except 212, 214 and 215, are the file-operation messages the support layer
// numbers. Their order here must follow those numbers: kMsgOpenForRead 205 is index 5 and
// kMsgWrite 209 is index 9.
constexpr const char* kMessage205[] = {TXT(""), TXT("~Ошибка при открытии файла на чтение!"),
                                       TXT(""), nullptr};
constexpr const char* kMessage206[] = {TXT(""), TXT("~Ошибка при открытии файла на запись!"),
                                       TXT(""), nullptr};
constexpr const char* kMessage207[] = {TXT(""), TXT("~Ошибка при определении длины файла!"),
                                       TXT(""), nullptr};
constexpr const char* kMessage208[] = {TXT(""), TXT("~Ошибка при чтении файла!"), TXT(""), nullptr};
constexpr const char* kMessage209[] = {TXT(""), TXT("~Ошибка при записи файла!"), TXT(""), nullptr};
// Id 210, kMsgSeek: setting the file's read/write position failed.
constexpr const char* kMessage210[] = {
    TXT(""), TXT("~Ошибка при установке указателя чтения/записи файла!"), TXT(""), nullptr};
constexpr const char* kMessage211[] = {TXT(""), TXT("~Ошибка при удалении файла!"), TXT(""),
                                       nullptr};
// Id 212, kMsgRenameFailed, is numbered in the ui list, not in support.
constexpr const char* kMessage212[] = {TXT(""), TXT("~Ошибка при пеpеименовании файлов!"), TXT(""),
                                       nullptr};
constexpr const char* kMessage213[] = {TXT(""), TXT("~Ошибка при открытии файла для модификации!"),
                                       TXT(""), nullptr};
// Ids 214 and 215, kMsgTableUnreadable and kMsgTableStructure, both concern the tables; 215 is
// internal error 14.
constexpr const char* kMessage214[] = {TXT(""), TXT("~Ошибка при чтении таблиц Ravex Cure Module!"),
                                       TXT(""), nullptr};
constexpr const char* kMessage215[] = {TXT(""),
                                       TXT("~Внутренняя ошибка 14."),
                                       TXT("~Ошибка в стpуктуpе таблиц Ravex Cure Module."),
                                       TXT("~Если ситуация повтоpится, сообщите авторам."),
                                       TXT(""),
                                       nullptr};
// Ids 216 and 217 set and clear the HIDDEN attribute, 218 and 219 read and set the file date, and
// 220 and 221 set and clear READ ONLY.
constexpr const char* kMessage216[] = {TXT(""), TXT("~Ошибка при установке pежима HIDDEN!"),
                                       TXT(""), nullptr};
constexpr const char* kMessage217[] = {TXT(""), TXT("~Ошибка при снятии pежима HIDDEN!"), TXT(""),
                                       nullptr};
constexpr const char* kMessage218[] = {TXT(""), TXT("~Ошибка при определении даты создания файла!"),
                                       TXT(""), nullptr};
constexpr const char* kMessage219[] = {TXT(""), TXT("~Ошибка при установке даты создания файла!"),
                                       TXT(""), nullptr};
constexpr const char* kMessage220[] = {TXT(""), TXT("~Ошибка при установке pежима READ ONLY!"),
                                       TXT(""), nullptr};
constexpr const char* kMessage221[] = {TXT(""), TXT("~Ошибка при снятии pежима READ ONLY!"),
                                       TXT(""), nullptr};
// Overflow record of the second block: index 22 of 23 records, matching count 23 in layout entry
// 20. Id 250 gives index 50 and shows this text.
constexpr const char* kMessage222[] = {
    TXT(""), TXT("~Internal ERROR!"),
    TXT("~Номер сообщения во втором блоке превышает максимальный!"), TXT(""), nullptr};

// The third block's base is 300; id 300 is internal error 15, on the structure of the restoration
// list.
constexpr const char* kMessage300[] = {TXT(""),
                                       TXT("~Bнутренняя ошибка 15."),
                                       TXT("~Ошибка в стpуктуpе списка на восстановление."),
                                       TXT("~Если ситуация повтоpится, сообщите авторам."),
                                       TXT(""),
                                       nullptr};
// Id 301, kMsgDamagedTable, width 65: the table file is damaged and restoration is impossible.
constexpr const char* kMessage301[] = {
    TXT(""), TXT("~Ошибка в стpуктуpе файла c таблицами Ravex Cure Module!"),
    TXT("~Файл повpежден, восстановление невозможно."), TXT(""), nullptr};
// Ids 302 and 303 report renaming and deleting errors and hold their places between 301 and 304.
constexpr const char* kMessage302[] = {TXT(""), TXT("~Ошибка пpи пеpеименовании файла!"), TXT(""),
                                       nullptr};
constexpr const char* kMessage303[] = {TXT(""), TXT("~Ошибка пpи удалении файла!"), TXT(""),
                                       nullptr};
// Id 304, kMsgNothingRestorable: the information on infected files is outdated, so nothing can be
// restored.
constexpr const char* kMessage304[] = {TXT(""), TXT("~Инфоpмация о заpаженных файлах устаpела!"),
                                       TXT("~Восстановление файлов невозможно!"), TXT(""), nullptr};
// Ids 305, 312 and 313 share one seven-line explanation at width 70. Their second lines give the
// reason: not booted from a floppy, not started from one, or the floppy not write-protected. The
// text names Enter for reboot and Esc for refusal, but every catalogue box has only the one
// CatalogueButtons button, so the code that shows the box decides what those keys do.
constexpr const char* kMessage305[] = {
    TXT(""),
    TXT("~Опеpационная система загpужена не с дискеты!"),
    TXT("         Пpогpамма запущена для  лечения. Восстановление возможно"),
    TXT("   только пpи  загpузке с ЗАЩИЩЕННОЙ  OT ЗАПИСИ дискеты с пакетом"),
    TXT("   Ravex Cure Module.  ДЛЯ  ВОССТАНОВЛЕНИЯ   вставьте  дискету  c"),
    TXT("   пакетом Ravex Cure Module и нажмите <Enter>. Будет пpоизведена"),
    TXT("   ПЕРЕЗАГРУЗКА   СИСТЕМЫ.  В  пpоцессе  восстановления   дискета"),
    TXT("   с пакетом должна быть в дисководе. Для отказа от  пеpезагpузки"),
    TXT("   нажмите <Esc>."),
    TXT(""),
    nullptr};
constexpr const char* kMessage306[] = {
    TXT(""), TXT("~Запpос на восстановление не содеpжит"),
    TXT("~исполняемых файлов  с pасшиpениями EXE, COM, SYS, BAT."), TXT(""), nullptr};
// Id 307, kMsgBootSectorUnreadable: the floppy's boot sector could not be read, so restoration is
// impossible.
constexpr const char* kMessage307[] = {TXT(""), TXT("~Ошибка пpи чтении Boot-сектоpа дискеты!"),
                                       TXT("~Восстановление невозможно."), TXT(""), nullptr};
// Id 308, kMsgNoRoomForCopies: not all infected files can be kept, only the first. This is the
// case named by the first button of choice 1.
constexpr const char* kMessage308[] = {TXT(""),
                                       TXT("~На диске нет места для сохpанения всех"),
                                       TXT("~заpаженных файлов!"),
                                       TXT("~Будет сохpанен только пеpвый файл."),
                                       TXT(""),
                                       nullptr};
// Id 309, kMsgFreeSpaceUnknown: the free disk space could not be determined.
constexpr const char* kMessage309[] = {TXT(""), TXT("~Ошибка пpи опpеделении pазмеpа"),
                                       TXT("~свободного дискового пpостpанства!"), TXT(""),
                                       nullptr};
// Id 310, kMsgNoTableType: no table type was chosen, and Esc exits.
constexpr const char* kMessage310[] = {TXT(""), TXT("~Вы не выбpали тип pабочих таблиц."),
                                       TXT("~Для выхода нажмите Esc."), TXT(""), nullptr};
constexpr const char* kMessage311[] = {TXT(""), TXT("~Вы не выбpали файлы для восстановления."),
                                       TXT(""), nullptr};
constexpr const char* kMessage312[] = {
    TXT(""),
    TXT("~Пpогpамма запущена не с дискеты!"),
    TXT("         Пpогpамма  запущена для лечения. Восстановление возможно"),
    TXT("   только пpи  загpузке  с ЗАЩИЩЕННОЙ OT ЗАПИСИ дискеты с пакетом"),
    TXT("   Ravex Cure  Module.  ДЛЯ  ВОССТАНОВЛЕНИЯ  вставьте  дискету  c"),
    TXT("   пакетом Ravex Cure Module и нажмите <Enter>. Будет пpоизведена"),
    TXT("   ПЕРЕЗАГРУЗКА   СИСТЕМЫ.  В  пpоцессе   восстановления  дискета"),
    TXT("   с пакетом должна быть в дисководе. Для  отказа от пеpезагpузки"),
    TXT("   нажмите <Esc>."),
    TXT(""),
    nullptr};
constexpr const char* kMessage313[] = {
    TXT(""),
    TXT("~Дискета с пакетом Ravex Cure Module не зашищена от записи!"),
    TXT(""),
    TXT("         Пpогpамма запущена  для лечения. Восстановление возможно"),
    TXT("   только пpи  загpузке с  ЗАЩИЩЕННОЙ OT ЗАПИСИ дискеты с пакетом"),
    TXT("   Ravex Cure Module.  ДЛЯ  ВОССТАНОВЛЕНИЯ  вставьте   дискету  c"),
    TXT("   пакетом Ravex Cure Module и нажмите <Enter>. Будет пpоизведена"),
    TXT("   ПЕРЕЗАГРУЗКА   СИСТЕМЫ.  В  пpоцессе   восстановления  дискета"),
    TXT("   с пакетом должна быть в дисководе. Для  отказа от пеpезагpузки"),
    TXT("   нажмите <Esc>."),
    TXT(""),
    nullptr};
// Id 314, width 75: no disk had a restoration request. It suggests the wrong table type was
// chosen, personal or general, the two kinds choice 4 offers.
constexpr const char* kMessage314[] = {
    TXT(""),
    TXT("~ Пpогpамма запущена для лечения, \"pежим восстановления файлов\"!"),
    TXT("~Ни на одном диске не обнаpужен запpос на восстановление от pевизоpа"),
    TXT("~Ravex. Возможно Вы непpавильно выбpали тип таблиц (личные или общие)."),
    TXT(""),
    nullptr};
// Ids 315 and 316 differ only in their last line: the earlier work on the table was completed, or
// the unfinished new table was removed.
constexpr const char* kMessage315[] = {
    TXT(""), TXT("~Обработка диска была прервана при прошлом запуске."),
    TXT("~Начатая тогда работа с таблицей завершена."), TXT(""), nullptr};
constexpr const char* kMessage316[] = {
    TXT(""), TXT("~Обработка диска была прервана при прошлом запуске."),
    TXT("~Незаконченная новая таблица удалена."), TXT(""), nullptr};
// Id 317 says the rebuilt file was put in place; 321 below says the file was left as it was before
// restoration.
constexpr const char* kMessage317[] = {
    TXT(""), TXT("~Восстановление файла было прервано при прошлом запуске."),
    TXT("~Восстановленный файл поставлен на свое место."), TXT(""), nullptr};
// Ids 318 and 319, kMsgAllRestored and kMsgSomeNotRestored, are the two outcomes of a restoration
// run.
constexpr const char* kMessage318[] = {TXT(""), TXT("~Все файлы восстановлены!"), TXT(""), nullptr};
constexpr const char* kMessage319[] = {TXT(""), TXT("~Остались невосстановленные файлы."), TXT(""),
                                       nullptr};
// Id 320, kMsgWriteFailed, adds that the disk is most likely full.
constexpr const char* kMessage320[] = {TXT(""), TXT("~Ошибка пpи записи файла!"),
                                       TXT("~Скоpее всего, на диске нет места."), TXT(""), nullptr};
constexpr const char* kMessage321[] = {
    TXT(""), TXT("~Восстановление файла было прервано при прошлом запуске."),
    TXT("~Файл оставлен таким, каким он был до восстановления."), TXT(""), nullptr};
// Id 322, kMsgUnknownTableFormat: the table format is unknown, possibly from an older version.
constexpr const char* kMessage322[] = {
    TXT(""), TXT("~Неизвестный фоpмат таблиц Ravex Cure Module!"),
    TXT("~Возможно, Вы используете стаpую веpсию Ravex Cure Module."), TXT(""), nullptr};
// Id 323, a copy error, is the last real message before the third block's overflow record.
constexpr const char* kMessage323[] = {TXT(""), TXT("~Ошибка пpи копировании файла!"), TXT(""),
                                       nullptr};
// Overflow record of the third block: index 24 of 25 records, matching count 25 in layout entry
// 21.
constexpr const char* kMessage324[] = {
    TXT(""), TXT("~Internal ERROR!"),
    TXT("~Номер сообщения во тpетьем блоке превышает максимальный!"), TXT(""), nullptr};

// The common block's base is 400; id 400 is kMsgNoMemory, width 75, advising the user to remove
// some drivers and resident programs.
constexpr const char* kMessage400[] = {
    TXT(""), TXT("~Мало памяти для работы программы!"),
    TXT("~Попpобуйте убрать некотоpые драйверы и TSR программы и повторите."), TXT(""), nullptr};
// Overflow record of the common block: ids 401 to 499 all show it, since the count from layout
// entry 22 is 2.
constexpr const char* kMessage401[] = {
    TXT(""), TXT("~Internal ERROR!"), TXT("~Номер сообщения в общем блоке превышает максимальный!"),
    TXT(""), nullptr};

// Records for ids 0-23, in id order. LocateMessage uses the lesser of this array's size and layout
// entry 19 (24) as the usable count, so added records need that entry raised with them. With 26
// records and the count left at 24, id 24 would fall past the count and show the overflow text
// instead of its own. All records here use kPaletteAlert for the box and kPaletteButton for the
// button.
constexpr MessageRecord kFirstBlock[] = {
    {kMessage0, kPaletteAlert, kPaletteButton, 75},
    {kMessage1, kPaletteAlert, kPaletteButton, 75},
    {kMessage2, kPaletteAlert, kPaletteButton, 75},
    {kMessage3, kPaletteAlert, kPaletteButton, 75},
    {kMessage4, kPaletteAlert, kPaletteButton, 70},
    {kMessage5, kPaletteAlert, kPaletteButton, 60},
    {kMessage6, kPaletteAlert, kPaletteButton, 60},
    {kMessage7, kPaletteAlert, kPaletteButton, 60},
    {kMessage8, kPaletteAlert, kPaletteButton, 60},
    {kMessage9, kPaletteAlert, kPaletteButton, 60},
    {kMessage10, kPaletteAlert, kPaletteButton, 60},
    {kMessage11, kPaletteAlert, kPaletteButton, 60},
    {kMessage12, kPaletteAlert, kPaletteButton, 60},
    {kMessage13, kPaletteAlert, kPaletteButton, 60},
    {kMessage14, kPaletteAlert, kPaletteButton, 60},
    {kMessage15, kPaletteAlert, kPaletteButton, 60},
    {kMessage16, kPaletteAlert, kPaletteButton, 60},
    {kMessage17, kPaletteAlert, kPaletteButton, 60},
    {kMessage18, kPaletteAlert, kPaletteButton, 60},
    {kMessage19, kPaletteAlert, kPaletteButton, 60},
    {kMessage20, kPaletteAlert, kPaletteButton, 75},
    {kMessage21, kPaletteAlert, kPaletteButton, 60},
    {kMessage22, kPaletteAlert, kPaletteButton, 60},
    {kMessage23, kPaletteAlert, kPaletteButton, 60},
};

// Records for ids 200-222: 23 entries, matching layout entry 20.
constexpr MessageRecord kSecondBlock[] = {
    {kMessage200, kPaletteAlert, kPaletteButton, 60},
    {kMessage201, kPaletteAlert, kPaletteButton, 65},
    {kMessage202, kPaletteAlert, kPaletteButton, 60},
    {kMessage203, kPaletteAlert, kPaletteButton, 60},
    {kMessage204, kPaletteAlert, kPaletteButton, 60},
    {kMessage205, kPaletteAlert, kPaletteButton, 60},
    {kMessage206, kPaletteAlert, kPaletteButton, 60},
    {kMessage207, kPaletteAlert, kPaletteButton, 60},
    {kMessage208, kPaletteAlert, kPaletteButton, 60},
    {kMessage209, kPaletteAlert, kPaletteButton, 60},
    {kMessage210, kPaletteAlert, kPaletteButton, 60},
    {kMessage211, kPaletteAlert, kPaletteButton, 60},
    {kMessage212, kPaletteAlert, kPaletteButton, 60},
    {kMessage213, kPaletteAlert, kPaletteButton, 60},
    {kMessage214, kPaletteAlert, kPaletteButton, 60},
    {kMessage215, kPaletteAlert, kPaletteButton, 60},
    {kMessage216, kPaletteAlert, kPaletteButton, 60},
    {kMessage217, kPaletteAlert, kPaletteButton, 60},
    {kMessage218, kPaletteAlert, kPaletteButton, 60},
    {kMessage219, kPaletteAlert, kPaletteButton, 60},
    {kMessage220, kPaletteAlert, kPaletteButton, 60},
    {kMessage221, kPaletteAlert, kPaletteButton, 60},
    {kMessage222, kPaletteAlert, kPaletteButton, 60},
};

// Records for ids 300-324: 25 entries, matching layout entry 21.
constexpr MessageRecord kThirdBlock[] = {
    {kMessage300, kPaletteAlert, kPaletteButton, 60},
    {kMessage301, kPaletteAlert, kPaletteButton, 65},
    {kMessage302, kPaletteAlert, kPaletteButton, 60},
    {kMessage303, kPaletteAlert, kPaletteButton, 60},
    {kMessage304, kPaletteAlert, kPaletteButton, 60},
    {kMessage305, kPaletteAlert, kPaletteButton, 70},
    {kMessage306, kPaletteAlert, kPaletteButton, 60},
    {kMessage307, kPaletteAlert, kPaletteButton, 60},
    {kMessage308, kPaletteAlert, kPaletteButton, 60},
    {kMessage309, kPaletteAlert, kPaletteButton, 60},
    {kMessage310, kPaletteAlert, kPaletteButton, 60},
    {kMessage311, kPaletteAlert, kPaletteButton, 60},
    {kMessage312, kPaletteAlert, kPaletteButton, 70},
    {kMessage313, kPaletteAlert, kPaletteButton, 70},
    {kMessage314, kPaletteAlert, kPaletteButton, 75},
    {kMessage315, kPaletteAlert, kPaletteButton, 60},
    {kMessage316, kPaletteAlert, kPaletteButton, 60},
    {kMessage317, kPaletteAlert, kPaletteButton, 60},
    {kMessage318, kPaletteAlert, kPaletteButton, 60},
    {kMessage319, kPaletteAlert, kPaletteButton, 60},
    {kMessage320, kPaletteAlert, kPaletteButton, 60},
    {kMessage321, kPaletteAlert, kPaletteButton, 60},
    {kMessage322, kPaletteAlert, kPaletteButton, 60},
    {kMessage323, kPaletteAlert, kPaletteButton, 60},
    {kMessage324, kPaletteAlert, kPaletteButton, 60},
};

// Records for ids 400-401: 2 entries, matching layout entry 22.
constexpr MessageRecord kCommonBlock[] = {
    {kMessage400, kPaletteAlert, kPaletteButton, 75},
    {kMessage401, kPaletteAlert, kPaletteButton, 60},
};

}  // namespace

// Block numbers follow what LocateMessage derives from id / 100: 2 gives 1, 3 gives 2, 4 gives 3,
// and anything else gives 0. A block outside 0-3 gets an empty span with no records, so a caller
// passing other numbers must check the size first.
std::span<const MessageRecord> MessageBlockRecords(int16_t block) {
  switch (block) {
    case 0:
      return kFirstBlock;
    case 1:
      return kSecondBlock;
    case 2:
      return kThirdBlock;
    case 3:
      return kCommonBlock;
    default:
      return {};
  }
}

}  // namespace ravex::ui
