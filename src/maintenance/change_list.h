// The ChangeList: the files named by the TransferFile's change batches (or,
// for a creation, every file of the disk), one entry per name, kept in
// ascending order of names compared byte by byte as unsigned values.  The
// list owns its entries' TransferItems.
//
// A full disk listing can hold hundreds of thousands of names, so the entries
// sit in a balanced tree rather than a chain that each insertion walks; the
// order and every result are those of the sorted chain it stands for.
#pragma once

#include <cstdint>
#include <map>
#include <string_view>

#include "platform/heap.h"
#include "support/runtime.h"
#include "transfer/transfer_item.h"

namespace ravex::maintenance {

// Result codes of the list operations.
inline constexpr int16_t kListDone = 0;
inline constexpr int16_t kListAlreadyOpen = 1;
inline constexpr int16_t kListNotOpen = 2;
inline constexpr int16_t kListNoMemory = 3;
inline constexpr int16_t kListDuplicate = 4;
inline constexpr int16_t kListNoCurrent = 5;

// What one entry costs on the heap: a node of two links and an item pointer,
// as the chain of far pointers had it.
inline constexpr uint32_t kListNodeSize = 12;

struct NameLess {
  bool operator()(std::string_view a, std::string_view b) const {
    return transfer::CompareNames(a, b) < 0;
  }
};

class ChangeList {
 public:
  explicit ChangeList(support::Runtime& runtime) : rt(runtime) {}
  ChangeList(const ChangeList&) = delete;
  ChangeList& operator=(const ChangeList&) = delete;
  ~ChangeList();

  using Entries = std::map<std::string_view, transfer::TransferItemPtr, NameLess>;

  support::Runtime& rt;
  bool open = false;
  Entries entries;  // keys view the items' own names
  Entries::iterator current = entries.end();
  bool hasCurrent = false;
};

int16_t ListOpen(ChangeList& list);
// Releases every item and node and closes the list; 2 when not open.
int16_t ListClear(ChangeList& list);
// The entry with item's name (it becomes current), or null.
transfer::TransferItem* ListFind(ChangeList& list, const transfer::TransferItem& item);
// 0 (the list has taken the item over), 2, 3 or 4 (the item stays with the
// caller).  No current entry afterwards.
int16_t ListInsert(ChangeList& list, transfer::TransferItemPtr& item);
// 0, 2 or 5; releases the current entry and its item.
int16_t ListRemoveCurrent(ChangeList& list);
// The number of entries (0 when not open); the first entry becomes current.
// A full listing may pass 32767 entries, so the count is 32 bits wide.
int32_t ListRewind(ChangeList& list);
// The current item, then the next entry becomes current; null at the end.
transfer::TransferItem* ListNext(ChangeList& list);
// Messages 10-14 and 400 for the codes above.
void ReportListError(support::Runtime& rt, int16_t code);

}  // namespace ravex::maintenance
