// The merge of the old table and the ChangeList into the new table: one pass
// over both, in ascending name order.  Files the ChangeList does not name
// keep their records, deleted files lose them, added and changed ones get a
// record captured from the disk.
#pragma once

#include <cstdint>

#include "maintenance/workspace.h"
#include "ui/resource_ids.h"

namespace ravex::maintenance {

// MergeStep values.
inline constexpr int16_t kStepDrop = 0;
inline constexpr int16_t kStepCopy = 1;
inline constexpr int16_t kStepCapture = 2;
inline constexpr int16_t kStepDone = -1;
inline constexpr int16_t kStepFail = -11;

// Hints of the update (general and personal tables).
using ui::kHintUpdateGeneral;
using ui::kHintUpdatePersonal;

// 0 complete; 3 complete, the capture of the last file taken in failed; -1
// error; -4 writing the new table failed; 50 or 55 interrupted.
int16_t RebuildTable(Workspace& w, tables::TableContext& oldTable, tables::TableContext& newTable,
                     int16_t hint);
// Loads what the merge needs next and decides what to do with it.
int16_t NextMergeStep(Workspace& w, tables::TableContext& oldTable);
// Sizes of the ChangeList's items that are not deletions, wrapping at 32 bits.
uint32_t ChangeSizeTotal(Workspace& w);

}  // namespace ravex::maintenance
