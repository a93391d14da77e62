#include "driver/recovery.h"

#include "support/file_ops.h"

namespace ravex::driver {

namespace {

bool Exists(support::Runtime& rt, std::string_view path) {
  return support::GetAttributes(rt, path) >= 0;
}

// The TransferFile was marked processed before the old table made way, so a
// complete new table of its state beside it is the table it was marked for.
// Its attributes were set to the old table's before the marking.
int16_t FinishReplacement(maintenance::Workspace& w, const tables::DrivePaths& paths, uint16_t& t) {
  support::Runtime& rt = w.rt;
  if (w.oldTable.IsOpen()) tables::CloseTable(rt, w.oldTable);
  tables::TableContext made;
  made.path = paths.newTable;
  made.savedAttributes = tables::kCreatedByUs;
  w.oldTable.path = paths.table;
  w.oldTable.savedAttributes = support::GetAttributes(rt, paths.newTable);
  if (Exists(rt, paths.table) && tables::DeleteTableFile(rt, paths.table) != 0)
    return kRecoveryFailed;
  if (tables::ReplaceTable(rt, made, w.oldTable) != 0) return kRecoveryFailed;
  rt.ShowMessage(kMsgInterruptedWorkFinished);
  t = tables::OpenTable(rt, paths.table, w.oldTable) == 0 ? rt.openedTableStamp.state : 0;
  return kReplacementFinished;
}

// A table that no run will take up any more only takes room.
int16_t RemoveNewTable(maintenance::Workspace& w, const tables::DrivePaths& paths) {
  if (tables::DeleteTableFile(w.rt, paths.newTable) != 0) return kNothingLeft;
  w.rt.ShowMessage(kMsgUnfinishedTableRemoved);
  return kUnfinishedRemoved;
}

}  // namespace

int16_t FindInterruptedRun(maintenance::Workspace& w, const tables::DrivePaths& paths, uint16_t b,
                           uint16_t c, uint16_t& t) {
  support::Runtime& rt = w.rt;
  int16_t found = kNothingLeft;
  if (Exists(rt, paths.newTable)) {
    uint16_t s = 0;
    const tables::TableCheck check = tables::CheckWholeTable(rt, paths.newTable, s);
    // A table that cannot be read now may be the only complete one the
    // disk has (cut short between the old table's deletion and the rename):
    // it and everything else stay until a run can read it.
    if (check == tables::TableCheck::kUnreadable) return kRecoveryFailed;
    if (check != tables::TableCheck::kWhole || s == 0) return RemoveNewTable(w, paths);
    // Only a TransferFile that was read tells what a complete table is for;
    // one that cannot be opened now may be readable on the next run.
    if (!w.reader.IsOpen()) return kNothingLeft;
    // Marked processed (or marked and then listed further by the checker),
    // but the replacement did not happen or did not end.
    if (s == b && t != s) return FinishReplacement(w, paths, t);
    // Complete, but the run ended before the marking: an update from the
    // table as it still is, or a creation, which needs no old table.
    if (s == c && c != b && (t == b || b == 0)) {
      w.newTable.path = paths.newTable;
      w.newTable.savedAttributes = tables::kCreatedByUs;
      return kFinishingLeft;
    }
    found = RemoveNewTable(w, paths);
  }
  // An update with nothing to capture changes only the table's stamp, before
  // the TransferFile is marked.  A creation never gets here: a table of the
  // state it asks for may be an older table that happens to bear the number.
  if (t != 0 && t == c && b != 0 && c != b) return kMarkingLeft;
  return found;
}

}  // namespace ravex::driver
