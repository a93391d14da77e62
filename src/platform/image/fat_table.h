// The file allocation table, held in memory as the first copy's bytes and
// written back sector by sector to every copy, so that all copies stay equal.
// Chains are walked with a step limit: a chain that loops or leaves the volume
// is reported as broken, never followed.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "platform/image/image_store.h"
#include "platform/image/volume_layout.h"

namespace ravex::platform::image {

inline constexpr uint32_t kFreeCluster = 0;

class FatTable {
 public:
  bool Load(ImageStore& store, const VolumeLayout& layout);

  // The entry of cluster c (2 <= c < clusterCount + 2), as a FAT32 value
  // without its reserved top bits.
  uint32_t Get(uint32_t c) const;
  void Set(uint32_t c, uint32_t value);
  bool IsEnd(uint32_t value) const { return value >= endMark_; }
  uint32_t EndMark() const { return endMark_ | 0x7; }

  // Writes the sectors changed since the last flush, to each copy in turn.
  bool Flush(ImageStore& store);
  bool Dirty() const { return !dirtySectors_.empty(); }

  // The chain from first, at most `limit` clusters long; false when it loops,
  // leaves the volume, meets a free or bad cluster, or is longer than limit.
  bool Chain(uint32_t first, std::vector<uint32_t>& out, uint32_t limit) const;
  // Clusters that are free, taken in order from after the last one handed
  // out; fewer than asked when the volume is full.
  std::vector<uint32_t> FindFree(uint32_t count);

  uint32_t FreeCount() const { return free_; }
  uint32_t ClusterCount() const { return layout_.clusterCount; }

 private:
  void MarkDirty(uint64_t byte);

  VolumeLayout layout_;
  std::vector<uint8_t> bytes_;
  std::set<uint32_t> dirtySectors_;
  uint32_t endMark_ = 0xFF8;
  uint32_t free_ = 0;
  uint32_t nextFree_ = 2;
};

}  // namespace ravex::platform::image
