// Acting on the checker's restoration request in restoration mode: the
// request's files, gathered into the ChangeList by the update driver, become
// RestoreCandidates with their display names from the side file; the user
// chooses among them and the restoration procedure rebuilds the chosen ones.
#pragma once

#include <cstdint>

#include "tables/table_context.h"
#include "transfer/side_file.h"
#include "transfer/transfer_item.h"
#include "ui/restore_candidate.h"
#include "ui/ui.h"

namespace ravex::transfer {

// The request's files in name order.  The ChangeList that holds them
// belongs to the update driver, which lies above this handling.
class RequestItems {
 public:
  virtual ~RequestItems() = default;
  // The number of items; the walk starts at the first.
  virtual int32_t Rewind() = 0;
  // The next item, null after the last.  The list keeps owning it.
  virtual TransferItem* Next() = 0;
  // Releases every item.
  virtual void Clear() = 0;
};

// The restoration procedure run on the chosen files (it lies above this
// handling too).  It neither takes over nor releases the candidates.
using RestorationProcedure = int16_t (*)(ui::Ui& ui, tables::TableContext& table,
                                         ui::RestoreCandidate** candidates, int16_t count);

inline constexpr int16_t kRequestNoMemory = -3;

// 0; -1 no memory (nothing left allocated).
int16_t MakeRestoreCandidate(support::Runtime& rt, SideFile& side, const TransferItem& item,
                             ui::RestoreCandidate*& place);

// The procedure's result; 0 also when nothing was to be restored; 50, 55 or
// -1 from the selection list; -3 no memory.  The items are released on
// every way out and the side file is closed (deleted after a result of 0).
int16_t HandleRestoreRequest(ui::Ui& ui, SideFile& side, RequestItems& items,
                             tables::TableContext& table, RestorationProcedure procedure);

}  // namespace ravex::transfer
