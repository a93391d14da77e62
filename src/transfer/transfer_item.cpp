/*
 * Builds and releases TransferItem blocks on the runtime's heap, each holding the fields with the
 * name and its zero right behind them, and orders names by unsigned bytes.
 */
#include "transfer/transfer_item.h"

#include <cstring>
#include <new>

namespace ravex::transfer {

TransferItemPtr AllocateTransferItem(support::Runtime& rt, std::string_view name) {
  if (name.size() > kMaxItemName) return {};
  // One block holds the struct, then the name and the zero that Name() reaches past the struct, so
  // a 100-character name asks sizeof(TransferItem) + 101 bytes.
  void* block = rt.heap().Allocate(static_cast<uint32_t>(sizeof(TransferItem) + name.size() + 1));
  if (!block) return {};
  auto* item = new (block) TransferItem();
  item->nameLength = static_cast<uint8_t>(name.size());
  if (!name.empty()) std::memcpy(item->Name(), name.data(), name.size());
  item->Name()[name.size()] = '\0';
  return TransferItemPtr(rt, item);
}

void ReleaseTransferItem(support::Runtime& rt, TransferItem* item) {
  if (!item) return;
  item->~TransferItem();
  rt.heap().Release(item);
}

int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  if (n != 0) {
    const int c = std::memcmp(a.data(), b.data(), n);  // memcmp compares unsigned bytes
    if (c != 0) return c;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace ravex::transfer
