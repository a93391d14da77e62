// Folding one change batch into the ChangeList, and taking over the files of
// a restoration request.
#include <string>
#include <utility>

#include "analysis/classify.h"
#include "maintenance/update_tables.h"
#include "ui/resource_ids.h"
#include "ui/status_line.h"

namespace ravex::maintenance {

namespace {

using transfer::TransferItem;

bool Qualifies(Workspace& w, const TransferItem& item) {
  std::string name(item.NameView());
  return analysis::QualifiesForTable(w.rt, name) != 0;
}

// What a later change of a file makes of the entry an earlier one left.
// False for an entry kind that a batch cannot have left (message 16).
bool FoldInto(Workspace& w, TransferItem& old, const TransferItem& change) {
  switch (old.kind) {
    case 'A':  // a deletion of an added file is the caller's: it removes the entry
      old.size = change.size;
      return true;
    case 'D':
      if (change.kind != 'D') {
        old.kind = 'U';
        old.size = change.size;
      }
      return true;
    case 'U':
      if (change.kind == 'D') {
        old.sideOffset = change.sideOffset;
        old.kind = change.kind;
        old.time = change.time;
        old.date = change.date;
      }
      old.size = change.size;
      return true;
    default:
      w.rt.ShowMessage(ui::kMsgBadTransferState);
      return false;
  }
}

// 0 the item was taken in or folded; 1 an error was reported.  An item the
// list does not take goes back to the heap on return.
int16_t MergeItem(Workspace& w, transfer::TransferItemPtr item, ListHolds holds) {
  ui::ShowFreeMemory(w.ui);
  ui::ShowProgressName(w.ui, item->NameView());
  TransferItem* old = ListFind(w.list, *item);
  if ((item->kind == 'A' || item->kind == 'U') && !Qualifies(w, *item)) return 0;
  if (!old && holds == ListHolds::kWholeDisk) {
    // The listing never held the file: gone again, nothing is lost; there
    // now, it is new to the table whatever the checker called it.
    if (item->kind == 'D') return 0;
    item->kind = 'A';
  }
  if (!old) {
    const int16_t r = ListInsert(w.list, item);
    if (r == kListDone) return 0;
    ReportListError(w.rt, r);
    return 1;
  }
  // The entry found stays current: classification does not touch the list.
  int16_t result = 0;
  if (old->kind == 'A' && item->kind == 'D') {
    const int16_t r = ListRemoveCurrent(w.list);
    if (r != kListDone) {
      ReportListError(w.rt, r);
      result = 1;
    }
  } else if (!FoldInto(w, *old, *item)) {
    result = 1;
  }
  return result;
}

}  // namespace

int16_t MergeChangeBatch(Workspace& w, ListHolds holds) {
  for (;;) {
    transfer::TransferItemPtr item;
    const int16_t r = NextListedItem(w, item);
    if (r != 0) return r == 1 ? 0 : 1;
    if (MergeItem(w, std::move(item), holds) != 0) return 1;
  }
}

int16_t CollectRequestItems(Workspace& w) {
  transfer::OpenSideFile(w.rt, w.side);
  for (;;) {
    transfer::TransferItemPtr item;
    const int16_t r = NextListedItem(w, item);
    if (r != 0) return r == 1 ? 0 : -2;
    ui::ShowProgressName(w.ui, item->NameView());
    if (item->kind == 'A' || item->kind == 'D') continue;
    if (item->kind != 'U') return -1;
    ui::ShowFreeMemory(w.ui);
    item->sideOffset = transfer::LookUpSideFile(w.rt, w.side, item->NameView());
    if (ListFind(w.list, *item)) {
      ListRemoveCurrent(w.list);
      item->kind = 'P';
    } else {
      item->kind = 'S';
    }
    const int16_t inserted = ListInsert(w.list, item);
    if (inserted != kListDone) {
      ReportListError(w.rt, inserted);
      return -1;
    }
  }
}

}  // namespace ravex::maintenance
