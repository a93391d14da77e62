/*
 * Implements the ChangeList operations over a name-ordered map, with the open flag guarding every
 * change. Each entry charges kListNodeSize against the runtime heap on insertion and gives it back
 * when removed or cleared. The current iterator plus hasCurrent form a cursor: ListFind and
 * ListRewind set it, ListNext advances it, and insertion and removal drop it. ListRemoveCurrent
 * therefore only works right after a successful ListFind or during a walk.
 */
#include "maintenance/change_list.h"

#include <utility>

#include "ui/resource_ids.h"

namespace ravex::maintenance {

namespace {

// Both fields are reset together; ListNext tests hasCurrent first and then compares against end.
void DropCurrent(ChangeList& list) {
  list.hasCurrent = false;
  list.current = list.entries.end();
}

}  // namespace

ChangeList::~ChangeList() {
  // A list still open on destruction releases its items and returns their heap charges.
  if (open) ListClear(*this);
}

int16_t ListOpen(ChangeList& list) {
  // A second open reports code 1 and leaves the entries untouched.
  if (list.open) return kListAlreadyOpen;
  list.open = true;
  DropCurrent(list);
  return kListDone;
}

int16_t ListClear(ChangeList& list) {
  if (!list.open) return kListNotOpen;
  for (auto& [name, item] : list.entries) {
    // Each item is released and its node charge returned before the map is emptied.
    item.Reset();
    list.rt.heap().Uncharge(kListNodeSize);
  }
  list.entries.clear();
  DropCurrent(list);
  list.open = false;
  return kListDone;
}

transfer::TransferItem* ListFind(ChangeList& list, const transfer::TransferItem& item) {
  // The cursor is dropped even on a miss or a closed list, so a failed find leaves nothing for
  // ListRemoveCurrent.
  DropCurrent(list);
  if (!list.open) return nullptr;
  auto it = list.entries.find(item.NameView());
  if (it == list.entries.end()) return nullptr;
  list.current = it;
  list.hasCurrent = true;
  return it->second.Get();
}

int16_t ListInsert(ChangeList& list, transfer::TransferItemPtr& item) {
  if (!list.open) return kListNotOpen;
  DropCurrent(list);
  const std::string_view name = item->NameView();
  // A full listing comes in name order: appending needs no search.
  auto hint = list.entries.end();
  // A name greater than the last key is appended at end with no search. Otherwise lower_bound
  // finds the place. With keys "A" and "C", inserting "D" appends, "B" searches and lands before
  // "C", and "C" returns kListDuplicate.
  if (!list.entries.empty() && !NameLess()(std::prev(hint)->first, name)) {
    hint = list.entries.lower_bound(name);
    if (hint != list.entries.end() && hint->first == name) return kListDuplicate;
  }
  // The charge is taken before emplace; on failure item has not been moved and stays with the
  // caller.
  if (!list.rt.heap().Charge(kListNodeSize)) return kListNoMemory;
  list.entries.emplace_hint(hint, name, std::move(item));
  return kListDone;
}

int16_t ListRemoveCurrent(ChangeList& list) {
  if (!list.open) return kListNotOpen;
  if (!list.hasCurrent || list.current == list.entries.end()) return kListNoCurrent;
  // The item is moved out before the node is erased, then released on its own.
  transfer::TransferItemPtr item = std::move(list.current->second);
  list.entries.erase(list.current);
  item.Reset();
  list.rt.heap().Uncharge(kListNodeSize);
  DropCurrent(list);
  return kListDone;
}

int32_t ListRewind(ChangeList& list) {
  DropCurrent(list);
  // A closed list returns 0 and leaves no cursor.
  if (!list.open) return 0;
  if (!list.entries.empty()) {
    list.current = list.entries.begin();
    list.hasCurrent = true;
  }
  return static_cast<int32_t>(list.entries.size());
}

transfer::TransferItem* ListNext(ChangeList& list) {
  // An entry whose item pointer is empty ends the walk just as the end does.
  if (!list.hasCurrent || list.current == list.entries.end() || !list.current->second) {
    DropCurrent(list);
    return nullptr;
  }
  transfer::TransferItem* item = list.current->second.Get();
  ++list.current;
  // Reaching the end drops the cursor, so the following call returns null.
  if (list.current == list.entries.end()) DropCurrent(list);
  return item;
}

void ReportListError(support::Runtime& rt, int16_t code) {
  switch (code) {
    case kListAlreadyOpen:
      rt.ShowMessage(ui::kMsgListAlreadyOpen);
      break;
    case kListNotOpen:
      rt.ShowMessage(ui::kMsgListNotOpen);
      break;
    case kListNoMemory:
      rt.ShowMessage(support::kMsgNoMemory);
      break;
    case kListDuplicate:
      rt.ShowMessage(ui::kMsgListDuplicate);
      break;
    case kListNoCurrent:
      rt.ShowMessage(ui::kMsgListNoCurrent);
      break;
    default:
      rt.ShowMessage(ui::kMsgListBadErrorCode);
      break;
  }
}

}  // namespace ravex::maintenance
