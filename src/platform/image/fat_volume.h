// A mounted FAT volume: its layout, its FAT, its directories (cached, and
// kept current by every entry this program writes), and path lookup.  The
// writing steps are ordered so that an interruption at any point leaves at
// worst clusters that no entry reaches (lost clusters, which a disk checker
// frees): data before the FAT entries that claim it, the FAT before the
// directory entry that points at it, and the other way round when freeing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_outcome.h"
#include "platform/image/dir_entry.h"
#include "platform/image/fat_table.h"
#include "platform/image/image_store.h"
#include "platform/image/volume_layout.h"

namespace ravex::platform::image {

// DOS limits a directory to 65536 entries; a longer chain is damage.
inline constexpr uint32_t kMaxDirEntries = 65536;

// The cluster of a directory, or 0 for the fixed root of FAT12/16.
using DirId = uint32_t;

struct Directory {
  DirId id = 0;
  std::vector<uint8_t> bytes;
  std::vector<uint64_t> runs;  // image offset of each cluster (one run for a fixed root)
  uint32_t runBytes = 0;
  std::vector<uint32_t> chain;  // the clusters (empty for a fixed root)

  uint32_t Slots() const { return static_cast<uint32_t>(bytes.size() / kEntrySize); }
  const uint8_t* Slot(uint32_t i) const { return &bytes[std::size_t{i} * kEntrySize]; }
  uint64_t SlotOffset(uint32_t i) const {
    const uint64_t at = uint64_t{i} * kEntrySize;
    return runs[at / runBytes] + at % runBytes;
  }
};

// Where a path leads: the directory that holds (or would hold) its last
// component, and that component's entry when it exists.
struct Lookup {
  DirId dir = 0;
  bool isRoot = false;  // the path names the root directory itself
  bool exists = false;
  uint32_t slot = 0;
  uint64_t offset = 0;  // of the entry in the image
  DirEntry entry;
  ShortName name{};  // the stored form of the last component
  bool validName = false;
};

using Upcase = std::function<std::string(std::string_view)>;

class FatVolume {
 public:
  FatVolume(std::unique_ptr<ImageStore> store, const VolumeLayout& layout, Upcase upcase);
  // Loads the FAT; false when it cannot be read.
  bool Load();

  const VolumeLayout& layout() const { return layout_; }
  ImageStore& store() { return *store_; }
  FatTable& fat() { return fat_; }
  bool fat32() const { return layout_.type == FatType::kFat32; }
  DirId RootId() const { return fat32() ? layout_.rootCluster : 0; }
  bool IsRoot(DirId d) const { return d == RootId(); }

  // Components are CP866 as given ("." and ".." allowed).  kErrPathNotFound
  // when a directory on the way is missing or damaged; a missing last
  // component is no error.
  Outcome Resolve(const std::vector<std::string>& components, Lookup& out);
  // A directory's slots; cached until this program changes it.
  Outcome LoadDirectory(DirId id, std::shared_ptr<const Directory>& out);
  // The directory an existing entry names, checked.
  bool DirectoryOf(const DirEntry& e, DirId& out) const;
  std::optional<ShortName> StoredName(std::string_view component) const;
  std::string UpcaseName(std::string_view s) const { return upcase_(s); }

  // --- writing (fat_volume_write.cpp) ---
  // Rewrites one entry in place.
  Outcome WriteEntry(DirId dir, uint32_t slot, const DirEntry& e);
  // Marks the long-name entries that belong to an entry deleted, and the
  // entry itself too, or rewrites it as replacement (a rename).
  Outcome ReplaceEntry(DirId dir, uint32_t slot, const DirEntry* replacement);
  // A free slot for a new entry, growing the directory when it is full.
  Outcome FreeSlot(DirId dir, uint32_t& slot);
  Outcome AddEntry(DirId dir, uint32_t slot, const DirEntry& e);
  // Frees a chain from `from` on: the FAT entries of clusters no entry
  // reaches any more (the caller has cut them off first).
  Outcome FreeChain(uint32_t first);
  // Takes count free clusters, writes `fill` to the parts no data will
  // cover, and chains them; nothing links to them yet.
  Outcome ClaimClusters(uint32_t count, std::vector<uint32_t>& out);
  Outcome FlushFat();
  // The FAT32 free-cluster hint: marked unknown before the FAT changes,
  // exact again once a change is complete.
  Outcome NoteFatChange();
  void WriteFreeHint();
  // After INT 26h: the FAT and directories held in memory may be stale (the
  // layout is kept: open files still refer to it).
  bool Reload();

  bool ReadBytes(uint64_t offset, void* data, std::size_t n) {
    return store_->ReadAt(offset, data, n);
  }
  bool WriteBytes(uint64_t offset, const void* data, std::size_t n) {
    return store_->WriteAt(offset, data, n);
  }

 private:
  Outcome FindIn(DirId dir, std::string_view component, Lookup& out);
  Outcome GrowDirectory(DirId dir, uint32_t& firstNewSlot);
  void PatchCache(DirId dir, uint32_t slot, const uint8_t* raw);

  std::unique_ptr<ImageStore> store_;
  VolumeLayout layout_;
  Upcase upcase_;
  FatTable fat_;
  std::map<DirId, std::shared_ptr<Directory>> dirs_;
  std::size_t cachedBytes_ = 0;
  bool hintMarked_ = false;
};

}  // namespace ravex::platform::image
