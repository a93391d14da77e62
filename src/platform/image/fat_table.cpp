/*
 * Keeps the first FAT copy as bytes, decodes 12-, 16- and 28-bit entries from them, and records
 * which sectors Set touched so that Flush writes only those, to every copy. Load must come first:
 * it sets the layout, the end-of-chain threshold, the free count and the cursor that FindFree
 * advances. Set keeps the free count up to date, so it never needs a rescan.
 */
#include "platform/image/fat_table.h"

#include "platform/le_bytes.h"

namespace ravex::platform::image {

namespace {

constexpr uint32_t kFat32Mask = 0x0FFFFFFF;

}  // namespace

bool FatTable::Load(ImageStore& store, const VolumeLayout& layout) {
  layout_ = layout;
  bytes_.assign(uint64_t{layout.fatSectors} * layout.bytesPerSector, 0);
  if (!store.ReadAt(layout.FatOffset(0), bytes_.data(), bytes_.size())) return false;
  dirtySectors_.clear();
  switch (layout.type) {
    case FatType::kFat12:
      endMark_ = 0xFF8;
      break;
    case FatType::kFat16:
      endMark_ = 0xFFF8;
      break;
    case FatType::kFat32:
      endMark_ = 0x0FFFFFF8;
      break;
  }
  free_ = 0;
  // Clusters are numbered from 2; entries 0 and 1 are not counted.
  for (uint32_t c = 2; c < layout.clusterCount + 2; ++c)
    if (Get(c) == kFreeCluster) ++free_;
  nextFree_ = 2;
  return true;
}

uint32_t FatTable::Get(uint32_t c) const {
  switch (layout_.type) {
    case FatType::kFat12: {
      // A FAT12 entry is a byte and a half: cluster 3 starts at byte 4 and, being odd, takes the
      // top 12 bits of bytes 4 and 5.
      const std::size_t at = c + c / 2;
      const uint16_t pair = GetU16(&bytes_[at]);
      return c & 1 ? pair >> 4 : pair & 0xFFF;
    }
    case FatType::kFat16:
      return GetU16(&bytes_[std::size_t{c} * 2]);
    case FatType::kFat32:
      return GetU32(&bytes_[std::size_t{c} * 4]) & kFat32Mask;
  }
  return 0;
}

void FatTable::Set(uint32_t c, uint32_t value) {
  const bool wasFree = Get(c) == kFreeCluster;
  switch (layout_.type) {
    case FatType::kFat12: {
      const std::size_t at = c + c / 2;
      uint16_t pair = GetU16(&bytes_[at]);
      pair = c & 1 ? static_cast<uint16_t>((pair & 0x000F) | (value & 0xFFF) << 4)
                   : static_cast<uint16_t>((pair & 0xF000) | (value & 0xFFF));
      PutU16(&bytes_[at], pair);
      // The pair can straddle a sector boundary, so the sectors of both bytes are marked.
      MarkDirty(at);
      MarkDirty(at + 1);
      break;
    }
    case FatType::kFat16:
      PutU16(&bytes_[std::size_t{c} * 2], static_cast<uint16_t>(value));
      MarkDirty(std::size_t{c} * 2);
      break;
    case FatType::kFat32: {
      // The top four bits are reserved and keep what they held.
      uint8_t* p = &bytes_[std::size_t{c} * 4];
      PutU32(p, (GetU32(p) & ~kFat32Mask) | (value & kFat32Mask));
      MarkDirty(std::size_t{c} * 4);
      break;
    }
  }
  const bool isFree = value == kFreeCluster;
  if (wasFree && !isFree) --free_;
  if (!wasFree && isFree) ++free_;
}

void FatTable::MarkDirty(uint64_t byte) {
  dirtySectors_.insert(static_cast<uint32_t>(byte / layout_.bytesPerSector));
}

bool FatTable::Flush(ImageStore& store) {
  const uint32_t bps = layout_.bytesPerSector;
  // A failed write stops at once and keeps the dirty set, so the next Flush writes all of those
  // sectors again.
  for (uint32_t copy = 0; copy < layout_.fatCount; ++copy)
    for (const uint32_t s : dirtySectors_)
      if (!store.WriteAt(layout_.FatOffset(copy) + uint64_t{s} * bps, &bytes_[uint64_t{s} * bps],
                         bps))
        return false;
  dirtySectors_.clear();
  return true;
}

bool FatTable::Chain(uint32_t first, std::vector<uint32_t>& out, uint32_t limit) const {
  out.clear();
  uint32_t c = first;
  while (true) {
    // The size limit is what stops a chain that loops back on itself.
    if (!layout_.ValidCluster(c) || out.size() >= limit) return false;
    out.push_back(c);
    const uint32_t next = Get(c);
    if (IsEnd(next)) return true;
    c = next;
  }
}

std::vector<uint32_t> FatTable::FindFree(uint32_t count) {
  std::vector<uint32_t> out;
  const uint32_t n = layout_.clusterCount;
  if (nextFree_ < 2 || nextFree_ >= n + 2) nextFree_ = 2;
  for (uint32_t i = 0; i < n && out.size() < count; ++i) {
    // Wraps round: with 100 clusters and nextFree_ at 98, the scan visits 98 to 101, then 2
    // onwards.
    const uint32_t c = 2 + (nextFree_ - 2 + i) % n;
    if (Get(c) == kFreeCluster) out.push_back(c);
  }
  if (!out.empty()) nextFree_ = out.back() + 1;
  return out;
}

}  // namespace ravex::platform::image
