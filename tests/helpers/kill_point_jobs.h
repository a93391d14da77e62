// The jobs the kill-point tests cut short: a small table update and a table
// creation over an old table, each on a drive C: laid out afresh.
#pragma once

#include "helpers/kill_points.h"

namespace ravex::testing {

// A table of state 1 made by the program, hidden and read-only; then B.EXE
// changed, D.SYS deleted and E.COM added, and the TransferFile from 1 to 2.
KillPointJob SmallUpdateJob();
// The same table, and a TransferFile that lists the disk afresh (0 to 4).
KillPointJob CreationOverOldTableJob();
// The same table, and changes (1 to 2) to no executable: only the table's
// state changes.
KillPointJob NothingToCaptureJob();

}  // namespace ravex::testing
