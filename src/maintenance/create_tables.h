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

// What CreateTables ends with.
enum class CreateResult : int16_t {
  kComplete = 0,
  kCompleteSomeNotCaptured = 2,  // complete, but some file could not be captured
  kError = -1,                   // shown
  kNotAnAddition = -2,           // the list held something else (message 16)
  kNoMemoryForProgress = -3,     // no memory for the progress screen
  kWriteFailed = -4,             // writing the new table failed
  kStopDisk = support::kStopDisk,
  // Also the user leaving at the Windows-edition question.
  kStopProgram = support::kStopProgram,
};

CreateResult CreateTables(Workspace& w, tables::TableContext& newTable, int16_t tableType);
// The reader stands after the B command that follows Z.  0, or 1 after an
// error or an interruption (StopCode then set).
int16_t ReadFullList(Workspace& w);
// Every file of the list into newTable, as for CreateTables.
CreateResult CaptureAllFiles(Workspace& w, tables::TableContext& newTable, int16_t hint);
uint32_t ListSizeTotal(Workspace& w);

// An executable with the edition signature beside the program.
int16_t WindowsEditionPresent(support::Runtime& rt);
int16_t HasEditionSignature(support::Runtime& rt, std::string_view path);

}  // namespace ravex::maintenance
