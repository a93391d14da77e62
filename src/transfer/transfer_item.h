// TransferItem: one file named by the checker's TransferFile.  Each item is a
// heap block of its own, exactly as long as its fields and its name need, and
// changes hands in a TransferItemPtr (from RITEM to its receiver, then into
// the ChangeList).
#pragma once

#include <cstdint>
#include <string_view>

#include "support/heap_owner.h"
#include "support/runtime.h"
#include "transfer/transfer_format.h"

namespace ravex::transfer {

struct TransferItem {
  uint32_t sideOffset = 0;  // value line in the side file; 0 for none
  char kind = 0;            // A, D, U from the file; S, P for request items
  uint16_t time = 0;        // DOS packed
  uint16_t date = 0;
  uint32_t size = 0;
  uint8_t nameLength = 0;

  // The zero-terminated full path follows the fields in the same block.
  char* Name() { return reinterpret_cast<char*>(this + 1); }
  const char* Name() const { return reinterpret_cast<const char*>(this + 1); }
  std::string_view NameView() const { return {Name(), nameLength}; }
};

// Null does nothing.  What TransferItemPtr does when it lets go of an item.
void ReleaseTransferItem(support::Runtime& rt, TransferItem* item);

using TransferItemPtr = support::HeapOwner<TransferItem, ReleaseTransferItem>;

// A zeroed item with a copy of name, or an empty owner when memory is short
// (no message: the callers know which one belongs).  Names longer than
// kMaxItemName are refused the same way.
TransferItemPtr AllocateTransferItem(support::Runtime& rt, std::string_view name);

// Byte-wise comparison as unsigned values; a name that begins a longer one
// comes first.  Negative, 0 or positive.
int CompareNames(std::string_view a, std::string_view b);

}  // namespace ravex::transfer
