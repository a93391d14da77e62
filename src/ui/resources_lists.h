// The fixed texts of the two restoration lists (the changed files and the
// results) and of the restoration progress and summary windows.
#pragma once

namespace ravex::ui::texts {

// Marks of a selected or restored file, and of one that is not.
const char* Tick();
const char* NoTick();
const char* Ellipsis();

// The changed-files list.
const char* ChangedFilesTitle();
const char* ChangedFilesFooter();
const char* const* FileNumberLines();  // five lines; the first is a format with two %i
const char* InfoCurrent();
const char* InfoOutdated();
const char* AttemptPossible();
const char* AttemptImpossible();
const char* InSelection();
const char* NotInSelection();

// The restoration progress, the summary and the results list.
const char* RestoringTitle();
const char* SummaryOneRestored();
const char* SummaryOneNotRestored();
const char* SummaryChosen();       // %i
const char* SummaryRestored();     // %i
const char* SummaryNotRestored();  // %i
const char* SummaryNoInfo();       // %i
const char* ResultsTitle();
const char* ResultsFooter();
const char* ResultsStatusLines();  // format with three %i
const char* ResultsNameLabel();
const char* ResultsFileLabel();
const char* Restored();
const char* NotRestored();
// What the results list says of a file beyond restored or not: the name its
// infected copy took when the usual one was taken (followed by that name),
// and why a rebuilt file did not take its place.
const char* RestoredCopyAs();
const char* NotReplacedCopyAs();
const char* NotReplaced();
const char* NoFreeName();

}  // namespace ravex::ui::texts
