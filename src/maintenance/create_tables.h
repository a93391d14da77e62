// The creation of a table from scratch: the TransferFile's Z command is
// followed by a batch that lists every file of the disk; later batches are
// folded in, and then every listed file is captured into the new table.
#pragma once

#include <cstdint>
#include <string_view>

#include "maintenance/workspace.h"
#include "ui/resource_ids.h"

namespace ravex::maintenance {

using ui::kHintCreateGeneral;
using ui::kHintCreatePersonal;

// 0 complete; 2 complete but some file could not be captured; 55 the user
// left at the Windows-edition question or ended the work; 50 stop this disk;
// -1 error (shown); -2 an entry that is not an addition (message 16); -3 no memory for
// the progress screen; -4 writing the new table failed.
int16_t CreateTables(Workspace& w, tables::TableContext& newTable, int16_t tableType);
// The reader stands after the B command that follows Z.  0, or 1 after an
// error or an interruption (StopCode then set).
int16_t ReadFullList(Workspace& w);
int16_t CaptureAllFiles(Workspace& w, tables::TableContext& newTable, int16_t hint);
uint32_t ListSizeTotal(Workspace& w);

// An executable with the edition signature beside the program.
int16_t WindowsEditionPresent(support::Runtime& rt);
int16_t HasEditionSignature(support::Runtime& rt, std::string_view path);

}  // namespace ravex::maintenance
