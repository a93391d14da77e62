/*
 * Resolves DOS path components on a FAT image by reading whole directories into a cache keyed by
 * their id, then scanning their slots for the stored 8.3 name. Load or Reload must run first: it
 * empties the cache and reads the FAT that every directory chain is followed through. Resolve
 * walks the components, FindIn searches one directory, and LoadDirectory supplies its bytes.
 */
#include "platform/image/fat_volume.h"

#include <algorithm>

namespace ravex::platform::image {

namespace {

// Plenty for a walk; a hostile image full of huge directories cannot make
// the cache grow past it.
constexpr std::size_t kMaxCachedBytes = 16 << 20;

}  // namespace

FatVolume::FatVolume(std::unique_ptr<ImageStore> store, const VolumeLayout& layout, Upcase upcase)
    : store_(std::move(store)), layout_(layout), upcase_(std::move(upcase)) {}

bool FatVolume::Load() {
  dirs_.clear();
  cachedBytes_ = 0;
  return fat_.Load(*store_, layout_);
}

bool FatVolume::Reload() {
  return Load();
}

std::optional<ShortName> FatVolume::StoredName(std::string_view component) const {
  return ToShortName(upcase_(component));
}

bool FatVolume::DirectoryOf(const DirEntry& e, DirId& out) const {
  if (!(e.attr & kAttrDirectory) || (e.attr & kAttrVolume)) return false;
  // ".." of a first-level directory holds 0 for the root, on FAT32 too.
  if (e.cluster == 0) {
    out = RootId();
    return true;
  }
  if (!layout_.ValidCluster(e.cluster)) return false;
  out = e.cluster;
  return true;
}

Outcome FatVolume::LoadDirectory(DirId id, std::shared_ptr<const Directory>& out) {
  if (auto it = dirs_.find(id); it != dirs_.end()) {
    out = it->second;
    return Outcome::Ok();
  }
  auto d = std::make_shared<Directory>();
  d->id = id;
  // On FAT12/16, id 0 is the fixed root area, read as one run of rootEntries slots; otherwise each
  // cluster of the chain is one run.
  if (id == 0 && !fat32()) {
    d->runBytes = layout_.rootEntries * static_cast<uint32_t>(kEntrySize);
    d->runs.push_back(layout_.RootOffset());
  } else {
    // At most 2 MiB of entries over the cluster size: fits.
    const auto maxClusters =
        static_cast<uint32_t>(kMaxDirEntries * kEntrySize / layout_.ClusterBytes());
    // At least one cluster is allowed, so a cluster larger than the entry limit still loads.
    if (!fat_.Chain(id, d->chain, std::max<uint32_t>(1, maxClusters)))
      return Outcome::Error(kErrPathNotFound);
    d->runBytes = layout_.ClusterBytes();
    for (const uint32_t c : d->chain) d->runs.push_back(layout_.ClusterOffset(c));
  }
  d->bytes.resize(std::size_t{d->runBytes} * d->runs.size());
  for (std::size_t i = 0; i < d->runs.size(); ++i)
    if (!store_->ReadAt(d->runs[i], &d->bytes[i * d->runBytes], d->runBytes))
      return Outcome::ReadFault();
  // Over the cap the whole cache is dropped rather than trimmed; directories already handed out
  // stay alive through their shared pointers.
  if (cachedBytes_ + d->bytes.size() > kMaxCachedBytes) {
    dirs_.clear();
    cachedBytes_ = 0;
  }
  cachedBytes_ += d->bytes.size();
  dirs_[id] = d;
  out = std::move(d);
  return Outcome::Ok();
}

Outcome FatVolume::FindIn(DirId dir, std::string_view component, Lookup& out) {
  out = Lookup{};
  out.dir = dir;
  const auto name = StoredName(component);
  if (name) {
    out.name = *name;
    out.validName = true;
  }
  std::shared_ptr<const Directory> d;
  if (Outcome o = LoadDirectory(dir, d); o.failed()) return o;
  // A name that is not valid still loads the directory first, so a missing directory is reported
  // ahead of a bad name.
  if (!name) return Outcome::Ok();
  for (uint32_t i = 0; i < d->Slots(); ++i) {
    const uint8_t* raw = d->Slot(i);
    const SlotKind kind = KindOf(raw);
    if (kind == SlotKind::kEnd) break;
    if (kind != SlotKind::kEntry || (raw[11] & kAttrVolume)) continue;
    const std::string stored(reinterpret_cast<const char*>(raw), 11);
    // The stored bytes pass through the same upcase as the wanted name, so lower-case bytes on
    // disk still match.
    if (upcase_(stored) != std::string_view(reinterpret_cast<const char*>(name->data()), 11))
      continue;
    out.exists = true;
    out.slot = i;
    out.offset = d->SlotOffset(i);
    out.entry = DecodeEntry(raw, fat32());
    return Outcome::Ok();
  }
  return Outcome::Ok();
}

Outcome FatVolume::Resolve(const std::vector<std::string>& components, Lookup& out) {
  std::vector<Lookup> stack;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& c = components[i];
    const bool last = i + 1 == components.size();
    if (c == ".") continue;
    // ".." drops the last resolved component; with none left it stays at the root.
    if (c == "..") {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    DirId dir = RootId();
    if (!stack.empty() && !DirectoryOf(stack.back().entry, dir))
      return Outcome::Error(kErrPathNotFound);
    Lookup found;
    if (Outcome o = FindIn(dir, c, found); o.failed()) return o;
    // Every component but the last must exist and be a directory; the last may be missing, and
    // then out carries its directory and stored name.
    if (!last && (!found.exists || !(found.entry.attr & kAttrDirectory)))
      return Outcome::Error(kErrPathNotFound);
    stack.push_back(found);
  }
  // An empty path, or one that "." and ".." reduce to nothing, yields a made-up root entry.
  if (stack.empty()) {
    out = Lookup{};
    out.dir = RootId();
    out.isRoot = true;
    out.exists = true;
    out.entry.attr = kAttrDirectory;
    out.entry.cluster = RootId();
    return Outcome::Ok();
  }
  out = stack.back();
  return Outcome::Ok();
}

}  // namespace ravex::platform::image
