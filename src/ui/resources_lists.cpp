// Texts of the restoration lists and windows, in the resource source style:
// UTF-8 literals stored as CP866, Latin letters inside Russian words kept.
#include "ui/resources_lists.h"

#include "ui/resource_text.h"

namespace ravex::ui::texts {

// Tick and NoTick are both three characters wide, so marked and unmarked rows keep the same width.
const char* Tick() {
  return TXT(" √ ");
}
const char* NoTick() {
  return TXT("   ");
}
const char* Ellipsis() {
  return TXT("...");
}

const char* ChangedFilesTitle() {
  return TXT(" Список изменившихся файлов ");
}
const char* ChangedFilesFooter() {
  return TXT("╡ Выбеpите восстанавливаемые файлы и нажмите <Enter> ╞");
}
// Five entries with no null end: the file-number format, then labels for the name, the file
// information, the restoration attempt and the file. Entries 1 and 4 are the same literals as
// ResultsNameLabel and ResultsFileLabel, so TXT keeps one stored copy of each.
const char* const* FileNumberLines() {
  static constexpr const char* kLines[] = {
      TXT(" Файл %i из %i"),          TXT(" Имя файла:"), TXT(" Инфоpмация о файле"),
      TXT(" Попытка восстановления"), TXT(" Файл"),
  };
  return kLines;
}
const char* InfoCurrent() {
  return TXT("соответствует текущему состоянию диска.");
}
const char* InfoOutdated() {
  return TXT("не соответствует текущему состоянию диска.");
}
const char* AttemptPossible() {
  return TXT("возможна.");
}
const char* AttemptImpossible() {
  return TXT("невозможна.");
}
const char* InSelection() {
  return TXT("включен в список на восстановление.");
}
const char* NotInSelection() {
  return TXT("не включен в список на восстановление.");
}

const char* RestoringTitle() {
  return TXT(" Идет восстановление ");
}
const char* SummaryOneRestored() {
  return TXT("~Файл восстановлен.");
}
const char* SummaryOneNotRestored() {
  return TXT("~Файл не восстановлен.");
}
// The three counts after this line pad their labels to 17 characters before " - %i", so the dashes
// line up in one column. The padding is 13 letters and four spaces, 16 letters and one space, and
// 14 letters and three spaces.
const char* SummaryChosen() {
  return TXT("Из %i выбpанных файлов");
}
const char* SummaryRestored() {
  return TXT("Восстановлено    - %i");
}
const char* SummaryNotRestored() {
  return TXT("Не восстановлено - %i");
}
const char* SummaryNoInfo() {
  return TXT("Нет информации   - %i");
}
const char* ResultsTitle() {
  return TXT(" Результаты восстановления ");
}
const char* ResultsFooter() {
  return TXT("╡ Для окончания пpосмотpа нажмите <Enter> ╞");
}
const char* ResultsStatusLines() {
  return TXT(" Восстановлено %i из %i. Не восстановлено - %i.");
}
const char* ResultsNameLabel() {
  return TXT(" Имя файла:");
}
const char* ResultsFileLabel() {
  return TXT(" Файл");
}
const char* Restored() {
  return TXT("восстановлен.");
}
const char* NotRestored() {
  return TXT("не восстановлен.");
}
// Ends in a space because the name of the saved infected copy is written right after it.
const char* RestoredCopyAs() {
  return TXT("восстановлен, заpаженный файл сохpанен как ");
}
const char* NotReplacedCopyAs() {
  return TXT("не восстановлен: файл не заменен, его копия - ");
}
// Unlike NotReplacedCopyAs, this ends the sentence, because no copy name follows.
const char* NotReplaced() {
  return TXT("не восстановлен: файл не удалось заменить.");
}
const char* NoFreeName() {
  return TXT("не восстановлен: pядом с ним нет свободного имени.");
}

}  // namespace ravex::ui::texts
