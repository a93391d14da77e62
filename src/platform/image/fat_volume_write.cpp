// Changing the volume: directory entries, cluster chains, the FAT and the
// FAT32 free-cluster hint, each step written before the one that depends on
// it.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/image/fat_volume.h"
#include "platform/le_bytes.h"

namespace ravex::platform::image {

namespace {

// Signatures checked at bytes 0, 484 and 508 of the FSInfo sector; the free count is touched only
// when all three match.
constexpr uint32_t kFsInfoLead = 0x41615252;
constexpr uint32_t kFsInfoStruct = 0x61417272;
constexpr uint32_t kFsInfoTrail = 0xAA550000;
// Byte offset of the free-cluster count within the FSInfo sector.
constexpr uint32_t kFsInfoFreeAt = 488;
// The count value that tells readers the free count is unknown and must be recomputed.
constexpr uint32_t kUnknownFree = 0xFFFFFFFF;

}  // namespace

// Keeps a cached directory in step with an entry just written to the image, and does nothing when
// the directory is not cached. When someone else still holds the shared listing, the cache gets a
// private copy first, so the holder's view never changes under it. Callers have already checked
// that the slot lies inside the listing.
void FatVolume::PatchCache(DirId dir, uint32_t slot, const uint8_t* raw) {
  auto it = dirs_.find(dir);
  if (it == dirs_.end()) return;
  // A find in progress walks its own copy of the listing.
  if (it->second.use_count() > 1) it->second = std::make_shared<Directory>(*it->second);
  std::memcpy(&it->second->bytes[std::size_t{slot} * kEntrySize], raw, kEntrySize);
}

// Unlike AddEntry, encodes over the slot's current 32 bytes, so any bytes EncodeEntry leaves alone
// keep their stored values.
Outcome FatVolume::WriteEntry(DirId dir, uint32_t slot, const DirEntry& e) {
  std::shared_ptr<const Directory> d;
  if (Outcome o = LoadDirectory(dir, d); o.failed()) return o;
  // A slot past the end of the listing is refused before anything is written.
  if (slot >= d->Slots()) return Outcome::Error(kErrAccessDenied);
  std::array<uint8_t, kEntrySize> raw{};
  std::memcpy(raw.data(), d->Slot(slot), kEntrySize);
  EncodeEntry(e, fat32(), raw.data());
  // Maps the slot through the runs: with 2048-byte clusters, slot 70 is byte 2240, which is 192
  // bytes into the second cluster's run.
  const uint64_t offset = d->SlotOffset(slot);
  // The image is written before the cache is patched, so a failed write leaves the cache matching
  // the disk.
  if (!WriteBytes(offset, raw.data(), raw.size())) return Outcome::WriteFault();
  PatchCache(dir, slot, raw.data());
  return Outcome::Ok();
}

// Encodes onto zeroed bytes, so nothing of the slot's old free or end-of-directory entry survives.
Outcome FatVolume::AddEntry(DirId dir, uint32_t slot, const DirEntry& e) {
  std::shared_ptr<const Directory> d;
  if (Outcome o = LoadDirectory(dir, d); o.failed()) return o;
  if (slot >= d->Slots()) return Outcome::Error(kErrAccessDenied);
  std::array<uint8_t, kEntrySize> raw{};
  EncodeEntry(e, fat32(), raw.data());
  if (!WriteBytes(d->SlotOffset(slot), raw.data(), raw.size())) return Outcome::WriteFault();
  PatchCache(dir, slot, raw.data());
  return Outcome::Ok();
}

Outcome FatVolume::ReplaceEntry(DirId dir, uint32_t slot, const DirEntry* replacement) {
  std::shared_ptr<const Directory> d;
  if (Outcome o = LoadDirectory(dir, d); o.failed()) return o;
  if (slot >= d->Slots()) return Outcome::Error(kErrAccessDenied);
  ShortName name;
  std::memcpy(name.data(), d->Slot(slot), name.size());
  // Long-name slots carry this checksum at byte 13. Walking back from the slot gathers the run
  // that belongs to it: with long slots at 8 and 9 and the short entry at 10, first ends at 8.
  const uint8_t sum = ShortNameChecksum(name);
  uint32_t first = slot;
  while (first > 0 && KindOf(d->Slot(first - 1)) == SlotKind::kLongName &&
         d->Slot(first - 1)[13] == sum)
    --first;
  // Every gathered slot is copied with its first byte set to the deleted marker.
  std::vector<std::array<uint8_t, kEntrySize>> raw(slot - first + 1);
  for (uint32_t i = first; i <= slot; ++i) {
    std::memcpy(raw[i - first].data(), d->Slot(i), kEntrySize);
    raw[i - first][0] = kDeletedEntry;
  }
  // For a rename, the short slot is re-encoded from its original bytes, so it stays live and only
  // its old long names are deleted.
  if (replacement) {
    std::memcpy(raw.back().data(), d->Slot(slot), kEntrySize);
    EncodeEntry(*replacement, fat32(), raw.back().data());
  }
  // One write per sector, so that a short entry and its long name, sharing
  // a sector as they nearly always do, change together; the sector of the
  // short entry goes last, so that a cut leaves it whole.
  const uint32_t bps = layout_.bytesPerSector;
  auto sectorOf = [&](uint32_t i) { return d->SlotOffset(i) / bps; };
  std::vector<std::pair<uint32_t, uint32_t>> groups;  // [from, to] slots
  // Consecutive slots in the same sector form one group. With 512-byte sectors (16 slots) and a
  // directory starting on a sector boundary, slots 14 to 17 give the groups [14,15] and [16,17].
  for (uint32_t i = first; i <= slot; ++i) {
    if (!groups.empty() && sectorOf(i) == sectorOf(groups.back().second))
      groups.back().second = i;
    else
      groups.emplace_back(i, i);
  }
  for (const auto& [from, to] : groups) {
    std::vector<uint8_t> bytes;
    for (uint32_t i = from; i <= to; ++i)
      bytes.insert(bytes.end(), raw[i - first].begin(), raw[i - first].end());
    // A failed write returns at once, leaving the cache untouched even though earlier groups may
    // already be on disk.
    if (!WriteBytes(d->SlotOffset(from), bytes.data(), bytes.size())) return Outcome::WriteFault();
  }
  for (uint32_t i = first; i <= slot; ++i) PatchCache(dir, i, raw[i - first].data());
  return Outcome::Ok();
}

Outcome FatVolume::FreeSlot(DirId dir, uint32_t& slot) {
  std::shared_ptr<const Directory> d;
  if (Outcome o = LoadDirectory(dir, d); o.failed()) return o;
  // The lowest free or end-of-directory slot is reused; only when there is none does the directory
  // grow.
  for (uint32_t i = 0; i < d->Slots(); ++i) {
    const SlotKind k = KindOf(d->Slot(i));
    if (k == SlotKind::kEnd || k == SlotKind::kFree) {
      slot = i;
      return Outcome::Ok();
    }
  }
  // The fixed root of FAT12/16 cannot grow: DOS says access denied.
  if (dir == 0 && !fat32()) return Outcome::Error(kErrAccessDenied);
  // On success the slot is the first one of the newly added cluster.
  return GrowDirectory(dir, slot);
}

Outcome FatVolume::GrowDirectory(DirId dir, uint32_t& firstNewSlot) {
  std::shared_ptr<const Directory> d;
  if (Outcome o = LoadDirectory(dir, d); o.failed()) return o;
  // Refuses a cluster that would push the directory past 65536 slots (4096-byte clusters add 128
  // slots), and refuses a directory without a chain.
  if (d->Slots() + layout_.ClusterBytes() / kEntrySize > kMaxDirEntries || d->chain.empty())
    return Outcome::Error(kErrAccessDenied);
  std::vector<uint32_t> fresh;
  if (Outcome o = ClaimClusters(1, fresh); o.failed()) return o;
  // An empty result means no free cluster was found; it is reported as access denied.
  if (fresh.empty()) return Outcome::Error(kErrAccessDenied);
  // A zeroed cluster reads as end-of-directory in every slot.
  const std::vector<uint8_t> zeros(layout_.ClusterBytes(), 0);
  if (!WriteBytes(layout_.ClusterOffset(fresh[0]), zeros.data(), zeros.size()))
    return Outcome::WriteFault();
  // The new cluster's end mark reaches the disk before the last old cluster points to it. A cut
  // between the two flushes leaves a lost cluster, never a chain into a free one.
  if (Outcome o = FlushFat(); o.failed()) return o;
  fat_.Set(d->chain.back(), fresh[0]);
  if (Outcome o = FlushFat(); o.failed()) return o;
  firstNewSlot = d->Slots();
  // Read again, with its new cluster, when next needed.
  if (auto it = dirs_.find(dir); it != dirs_.end()) {
    // The min keeps the byte count from wrapping below zero.
    cachedBytes_ -= std::min(cachedBytes_, it->second->bytes.size());
    dirs_.erase(it);
  }
  return Outcome::Ok();
}

// The clusters are chained in the order FindFree returns them, with the end mark on the last. This
// happens only in memory until FlushFat runs. The result is always Ok, so callers check how many
// clusters came back.
Outcome FatVolume::ClaimClusters(uint32_t count, std::vector<uint32_t>& out) {
  out = fat_.FindFree(count);
  for (std::size_t i = 0; i < out.size(); ++i)
    fat_.Set(out[i], i + 1 < out.size() ? out[i + 1] : fat_.EndMark());
  return Outcome::Ok();
}

Outcome FatVolume::FreeChain(uint32_t first) {
  uint32_t c = first;
  // Stops at an invalid cluster, at an entry that is already free, at an end mark, or after
  // clusterCount steps, so a chain that loops back on itself still ends.
  for (uint32_t steps = 0; layout_.ValidCluster(c) && steps < layout_.clusterCount; ++steps) {
    const uint32_t next = fat_.Get(c);
    if (next == kFreeCluster) break;
    fat_.Set(c, kFreeCluster);
    if (fat_.IsEnd(next)) break;
    c = next;
  }
  return FlushFat();
}

Outcome FatVolume::FlushFat() {
  if (!fat_.Dirty()) return Outcome::Ok();
  // On FAT32, the free hint is marked unknown before the changed FAT is written.
  if (Outcome o = NoteFatChange(); o.failed()) return o;
  if (!fat_.Flush(*store_)) return Outcome::WriteFault();
  return Outcome::Ok();
}

Outcome FatVolume::NoteFatChange() {
  // Runs at most once until WriteFreeHint clears the flag. The flag is set even when the
  // signatures do not match, so later flushes do not read the sector again.
  if (!fat32() || hintMarked_ || layout_.fsInfoSector == 0) return Outcome::Ok();
  std::array<uint8_t, 512> info{};
  const uint64_t at = layout_.SectorOffset(layout_.fsInfoSector);
  if (!ReadBytes(at, info.data(), info.size())) return Outcome::ReadFault();
  hintMarked_ = true;
  if (GetU32(&info[0]) != kFsInfoLead || GetU32(&info[484]) != kFsInfoStruct ||
      GetU32(&info[508]) != kFsInfoTrail)
    return Outcome::Ok();
  // Until the count is exact again, nobody may trust it.
  std::array<uint8_t, 4> unknown{};
  PutU32(unknown.data(), kUnknownFree);
  if (!WriteBytes(at + kFsInfoFreeAt, unknown.data(), unknown.size())) return Outcome::WriteFault();
  return Outcome::Ok();
}

// Clears the flag first, so the hint is not written twice. When the read or write fails, or the
// signatures do not match, the stored count stays marked unknown.
void FatVolume::WriteFreeHint() {
  if (!hintMarked_) return;
  hintMarked_ = false;
  std::array<uint8_t, 512> info{};
  const uint64_t at = layout_.SectorOffset(layout_.fsInfoSector);
  if (!ReadBytes(at, info.data(), info.size()) || GetU32(&info[0]) != kFsInfoLead ||
      GetU32(&info[484]) != kFsInfoStruct || GetU32(&info[508]) != kFsInfoTrail)
    return;
  std::array<uint8_t, 4> count{};
  PutU32(count.data(), fat_.FreeCount());
  WriteBytes(at + kFsInfoFreeAt, count.data(), count.size());
}

}  // namespace ravex::platform::image
