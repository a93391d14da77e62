/*
 * Builds, fills and releases RestoreInfo records in the program's heap. The record is constructed
 * in raw heap memory and handed to a RestoreInfoPtr, whose release runs ReleaseRestoreInfo. The
 * name and each block's data are separate heap blocks, replaced by their setters.
 */
#include "tables/restore_info.h"

#include <cstring>
#include <new>

namespace ravex::tables {

RestoreInfoPtr AllocateRestoreInfo(support::Runtime& rt) {
  void* raw = rt.heap().Allocate(sizeof(RestoreInfo));
  if (!raw) return {};
  return RestoreInfoPtr(rt, new (raw) RestoreInfo{});
}

bool SetRestoreInfoName(support::Runtime& rt, RestoreInfo& info, std::string_view name) {
  auto* copy = static_cast<char*>(rt.heap().Allocate(static_cast<uint32_t>(name.size() + 1)));
  if (!copy) return false;
  std::memcpy(copy, name.data(), name.size());
  copy[name.size()] = '\0';
  // The old copy goes only after the new one exists, so a failed allocation leaves the record's
  // name as it was.
  rt.heap().Release(info.name);
  info.name = copy;
  return true;
}

bool AllocateBlockData(support::Runtime& rt, RestoreBlock& block, int32_t length) {
  if (length < 0) return false;
  uint8_t* data = nullptr;
  // Length 0 leaves the block with null data; a negative length returns before anything changes.
  if (length > 0) {
    data = static_cast<uint8_t*>(rt.heap().Allocate(static_cast<uint32_t>(length)));
    if (!data) return false;
  }
  rt.heap().Release(block.data);
  block.data = data;
  block.dataLength = length;
  return true;
}

void ReleaseRestoreInfo(support::Runtime& rt, RestoreInfo* info) {
  if (!info) return;
  // Every block slot starts empty, so freeing all of them frees exactly what
  // was allocated, also when the block count was never set or is damaged.
  for (int i = kMaxRestoreBlocks; i-- > 0;) {
    rt.heap().Release(info->blocks[i].data);
    info->blocks[i].data = nullptr;
  }
  rt.heap().Release(info->name);
  info->name = nullptr;
  if (info->handle > 0) support::CloseFile(rt, info->handle);
  // The record was built with placement new, so its destructor is called by hand before the raw
  // memory returns to the heap.
  info->~RestoreInfo();
  rt.heap().Release(info);
}

}  // namespace ravex::tables
