// What a run finds on a disk of a run that was cut short (power failure, a
// closed terminal, a killed process) while it finished the disk's table, and
// what it does about it before it decides what the disk needs.  The rules are
// written up in docs/recovery.md.
#pragma once

#include <cstdint>

#include "maintenance/workspace.h"
#include "tables/table_names.h"
#include "ui/resource_ids.h"

namespace ravex::driver {

// Messages that say what was done.
using ui::kMsgInterruptedWorkFinished;
using ui::kMsgUnfinishedTableRemoved;

// Results of FindInterruptedRun.
inline constexpr int16_t kNothingLeft = 0;
// A new table that was not complete, or no longer fits, has been deleted.
inline constexpr int16_t kUnfinishedRemoved = 1;
// A complete new table of the processed state took the table's name; the
// old-table context holds it open and t is its state.
inline constexpr int16_t kReplacementFinished = 2;
// A complete new table for exactly the TransferFile's changes lies ready:
// the TransferFile is still to be marked and the table replaced.  The
// new-table context names it.
inline constexpr int16_t kFinishingLeft = 3;
// The table already holds the TransferFile's changes: only the marking is left.
inline constexpr int16_t kMarkingLeft = 4;
// What was found could not be read, or not put right (message shown): the
// disk is left as it is for a later run.
inline constexpr int16_t kRecoveryFailed = -1;

// Called with the TransferFile open (stamps b and c) and the old table open
// when t is not 0.  Shows 315 or 316 for what it finished or undid itself.
int16_t FindInterruptedRun(maintenance::Workspace& w, const tables::DrivePaths& paths, uint16_t b,
                           uint16_t c, uint16_t& t);

}  // namespace ravex::driver
