/*
 * Merges the name-ordered ChangeList with the old table's records into the new table. RebuildTable
 * resets the MergeState in the workspace, opens a progress screen, and rewinds the list. It then
 * repeats NextMergeStep, which loads the next item or record only once the previous one was
 * consumed and compares their names. Each resulting step drops a deletion, copies an old record
 * unchanged, or captures the file from disk and writes a fresh record.
 */
#include "maintenance/rebuild_table.h"

#include <utility>

#include "analysis/capture.h"
#include "ui/poll.h"
#include "ui/progress.h"
#include "ui/resource_ids.h"
#include "ui/status_line.h"

namespace ravex::maintenance {

namespace {

void ReleaseHeldRecord(Workspace& w) {
  w.merge.record.Reset();
  w.merge.recordLoaded = false;
}

// The item is consumed: what its kind asks for, or Fail for a kind that
// no change batch leaves.
int16_t TakeItem(Workspace& w) {
  // Clearing itemLoaded makes the next step fetch the following list item.
  w.merge.itemLoaded = false;
  const char kind = w.merge.item->kind;
  if (kind == 'A' || kind == 'U') return kStepCapture;
  if (kind == 'D') return kStepDrop;
  // The held record is released so that nothing stays loaded after the failure.
  ReleaseHeldRecord(w);
  w.rt.ShowMessage(ui::kMsgTableStructure);
  return kStepFail;
}

int16_t TakeRecord(Workspace& w) {
  // The record stays in w.merge.record for CopyRecord, which writes it and releases it.
  w.merge.recordLoaded = false;
  return kStepCopy;
}

bool LoadRecord(Workspace& w, tables::TableContext& oldTable) {
  tables::RestoreInfoPtr record;
  const int16_t r = tables::ReadTableRecord(w.rt, oldTable, record);
  // ReadTableRecord returns 0 for a record, 1 at the end of the table, and anything else for an
  // unreadable table.
  if (r == 0) {
    w.merge.record = std::move(record);
    w.merge.recordLoaded = true;
    return true;
  }
  if (r == 1) {
    w.merge.tableExhausted = true;
    return true;
  }
  w.rt.ShowMessage(ui::kMsgTableUnreadable);
  ui::ShowHint(w.ui, ui::kHintFinishingDisk);
  return false;
}

uint32_t BytesLeft(const tables::TableContext& t) {
  const int32_t n = tables::TableBytesLeft(t);
  // A negative count of bytes left is shown as 0.
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

int16_t CopyRecord(Workspace& w, tables::TableContext& oldTable, tables::TableContext& newTable) {
  const int16_t written = tables::WriteTableRecord(w.rt, newTable, *w.merge.record);
  // The record is released whether the write succeeded or not.
  w.merge.record.Reset();
  ui::UpdateProgress(w.ui, BytesLeft(oldTable), ui::kProgressUpdate);
  return written == 0 ? 0 : -4;
}

// The captured record is back on the heap when this returns.  0 written, 3
// not captured, -4 not written.
int16_t CaptureAndWrite(Workspace& w, tables::TableContext& newTable,
                        const transfer::TransferItem& item) {
  const tables::RestoreInfoPtr info = analysis::CaptureRestoreInfo(w.rt, item.NameView());
  // A null capture returns 3, and CaptureItem then skips the progress update.
  if (!info) return 3;
  if (tables::WriteTableRecord(w.rt, newTable, *info) == 0) return 0;
  ReleaseHeldRecord(w);
  return -4;
}

// A file that cannot be captured (vanished, unreadable, too short) simply has
// no record in the new table; the merge goes on.
int16_t CaptureItem(Workspace& w, tables::TableContext& newTable) {
  const transfer::TransferItem& item = *w.merge.item;
  ui::AddRecentFile(w.ui, item.NameView(), item.size);
  const int16_t result = CaptureAndWrite(w, newTable, item);
  if (result != 3) ui::UpdateProgress(w.ui, 0, ui::kProgressUpdate);
  return result;
}

}  // namespace

uint32_t ChangeSizeTotal(Workspace& w) {
  uint32_t total = 0;
  for (int32_t n = ListRewind(w.list); n > 0; --n) {
    const transfer::TransferItem* item = ListNext(w.list);
    // Deletions add nothing, since no file is captured for them.
    if (item && item->kind != 'D') total += item->size;
  }
  return total;
}

int16_t NextMergeStep(Workspace& w, tables::TableContext& oldTable) {
  MergeState& m = w.merge;
  // A null from ListNext marks the list as exhausted; itemLoaded is still set, so no further fetch
  // is attempted.
  if (!m.itemLoaded && !m.listExhausted) {
    m.item = ListNext(w.list);
    if (!m.item) m.listExhausted = true;
    m.itemLoaded = true;
  }
  if (!m.recordLoaded && !m.tableExhausted && !LoadRecord(w, oldTable)) return kStepFail;
  if (m.listExhausted && m.tableExhausted) return kStepDone;
  if (m.listExhausted) return TakeRecord(w);
  if (m.tableExhausted) return TakeItem(w);
  // Item "B" against record "A" gives order > 0, so "A" is copied first. Equal names release the
  // record and take the item. Item "A" against record "B" takes the item and keeps "B" loaded.
  const int order = transfer::CompareNames(m.item->NameView(), m.record->name);
  if (order > 0) return TakeRecord(w);
  if (order == 0) {
    // The file's old information is superseded by the change.
    const char kind = m.item->kind;
    // On equal names the old record is released so that it is never copied beside the new one.
    if (kind == 'A' || kind == 'U' || kind == 'D') ReleaseHeldRecord(w);
  }
  return TakeItem(w);
}

int16_t RebuildTable(Workspace& w, tables::TableContext& oldTable, tables::TableContext& newTable,
                     int16_t hint) {
  w.merge = MergeState{};
  if (ui::OpenProgressScreen(w.ui, ChangeSizeTotal(w), BytesLeft(oldTable), ui::kProgressUpdate) !=
      0) {
    w.rt.ShowMessage(support::kMsgNoMemory);
    return -1;
  }
  ListRewind(w.list);
  int16_t result = 0;
  // A 3 from a capture keeps the loop going, but the next Interruption call overwrites it. It is
  // returned only when the last step failed to capture.
  while (result >= 0) {
    const int16_t step = NextMergeStep(w, oldTable);
    if (step == kStepDone) break;
    // A nonzero interruption releases any held record and ends the merge with that code.
    result = Interruption(w);
    if (result != 0) {
      ReleaseHeldRecord(w);
      break;
    }
    ui::ShowHint(w.ui, hint);
    if (step == kStepDrop) {
      // A deletion shows its name with size 0 and moves the progress bar by the old table's bytes
      // left.
      ui::AddRecentFile(w.ui, w.merge.item->NameView(), 0);
      ui::UpdateProgress(w.ui, BytesLeft(oldTable), ui::kProgressUpdate);
    } else if (step == kStepCopy) {
      result = CopyRecord(w, oldTable, newTable);
    } else if (step == kStepCapture) {
      result = CaptureItem(w, newTable);
    } else {
      // Any other step, namely kStepFail, ends the rebuild with -1.
      result = -1;
    }
  }
  ui::CloseProgressScreen(w.ui);
  return result;
}

}  // namespace ravex::maintenance
