// The restoration procedure of one disk: asks whether infected files are to
// be kept, walks the CureTable and the chosen files together in name order,
// rebuilds and puts in place each chosen file that has a record, and shows
// the progress, a summary and the list of results.  The outcome over all
// disks is left in the runtime's restoreOutcome.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tables/table_context.h"
#include "ui/restore_candidate.h"
#include "ui/ui.h"

namespace ravex::restore {

// Keep modes, the answers of the keep question.
inline constexpr int16_t kKeepFirst = 1;
inline constexpr int16_t kKeepNone = 2;
inline constexpr int16_t kKeepAll = 3;

// table is open for reading before its first record; candidates are sorted
// by name and count is 1 or more.  0; the StopCode when interrupted; 1 on
// failure (no memory, windows, damaged table).  The candidates' results are
// set; the candidates stay the caller's.
int16_t RunRestoration(ui::Ui& ui, tables::TableContext& table, ui::RestoreCandidate** candidates,
                       int16_t count);

// 0 enough room to keep every infected file; 1 not enough (message 308);
// -1 the drive cannot be asked (message 309).
int16_t FreeSpaceForCopies(support::Runtime& rt, ui::RestoreCandidate** candidates, int16_t count);

// The summary box; waits for a key.  The StopCode afterwards (F10 sets 55).
int16_t ShowSummary(ui::Ui& ui, int16_t count, int16_t restored, int16_t notRestored,
                    int16_t noInformation);

// The results list until the user ends it; false when its window cannot be
// opened.  A candidate's note, when there is one, stands in the status line
// in place of "restored" or "not restored".
bool ShowResults(ui::Ui& ui, ui::RestoreCandidate** candidates, int16_t count, int16_t restored,
                 int16_t notRestored, const std::vector<std::string>* notes = nullptr);

// Hint 17, the question about the unrestored files (when ask), and the
// outcome over all disks.
void FinishRestoration(ui::Ui& ui, ui::RestoreCandidate** candidates, int16_t count,
                       int16_t notRestored, bool ask);

}  // namespace ravex::restore
