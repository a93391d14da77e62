// Files of an image drive: open, create, read, write (which also truncates
// and extends), seek, close, commit and the handle's time stamp.
#include <algorithm>
#include <vector>

#include "platform/image/image_drive.h"
#include "platform/image/image_drive_node.h"

namespace ravex::platform::image {

namespace {

constexpr uint64_t kMaxDosPosition = 0xFFFFFFFF;

uint32_t ClustersFor(uint64_t bytes, uint32_t clusterBytes) {
  return static_cast<uint32_t>((bytes + clusterBytes - 1) / clusterBytes);
}

// Deny-all and deny-write keep every other opener out; the other modes only
// keep out those who deny everyone.
bool ExclusiveShare(uint8_t share) {
  const uint8_t mode = static_cast<uint8_t>(share << 4);
  return mode == kShareDenyAll || mode == kShareDenyWrite;
}

// Bytes from position (within its cluster at chain[index]) to the end of
// the clusters that follow it on the disk, up to want: neighbouring clusters
// are read or written in one go.
uint32_t ContiguousBytes(const std::vector<uint32_t>& chain, std::size_t index, uint32_t within,
                         uint32_t clusterBytes, uint32_t want) {
  std::size_t last = index;
  uint64_t run = clusterBytes - within;
  while (run < want && last + 1 < chain.size() && chain[last + 1] == chain[last] + 1) {
    ++last;
    run += clusterBytes;
  }
  return static_cast<uint32_t>(std::min<uint64_t>(run, want));
}

}  // namespace

ImageDrive::Handle* ImageDrive::HandleOf(int file) {
  if (file < 0 || static_cast<std::size_t>(file) >= handles_.size()) return nullptr;
  Handle& h = handles_[static_cast<std::size_t>(file)];
  return h.node ? &h : nullptr;
}

bool ImageDrive::ReadOnlyHandle(int file) const {
  return file >= 0 && static_cast<std::size_t>(file) < handles_.size() &&
         handles_[static_cast<std::size_t>(file)].access == kAccessRead;
}

bool ImageDrive::WriteOnlyHandle(int file) const {
  return file >= 0 && static_cast<std::size_t>(file) < handles_.size() &&
         handles_[static_cast<std::size_t>(file)].access == kAccessWrite;
}

int ImageDrive::NewHandle(std::shared_ptr<Node> node, uint8_t access, bool exclusive) {
  ++node->opens;
  if (exclusive) ++node->exclusive;
  Handle h{std::move(node), 0, access, exclusive, false};
  for (std::size_t i = 0; i < handles_.size(); ++i)
    if (!handles_[i].node) {
      handles_[i] = std::move(h);
      return static_cast<int>(i);
    }
  handles_.push_back(std::move(h));
  return static_cast<int>(handles_.size() - 1);
}

// The node of an existing file, shared with the handles already open on it.
// A chain that loops, leaves the volume or is shorter than the size makes the
// file unreadable rather than letting a read wander over the disk.
Outcome ImageDrive::OpenNode(const Lookup& at, bool exclusive, std::shared_ptr<Node>& out) {
  if (auto node = OpenNodeAt(at.offset)) {
    if (node->exclusive > 0 || (exclusive && node->opens > 0))
      return Outcome::Error(kErrSharingViolation);
    out = std::move(node);
    return Outcome::Ok();
  }
  auto node = std::make_shared<Node>();
  node->dir = at.dir;
  node->slot = at.slot;
  node->offset = at.offset;
  node->entry = at.entry;
  const VolumeLayout& v = volume_->layout();
  const bool sound = at.entry.cluster == 0
                         ? at.entry.size == 0
                         : volume_->fat().Chain(at.entry.cluster, node->chain, v.clusterCount) &&
                               uint64_t{node->chain.size()} * v.ClusterBytes() >= at.entry.size;
  if (!sound) {
    ReportOnce("the clusters of " + DisplayName(at.entry.name) + " are damaged");
    return Outcome::Error(kErrAccessDenied);
  }
  nodes_[at.offset] = node;
  out = std::move(node);
  return Outcome::Ok();
}

Outcome ImageDrive::Open(const std::vector<std::string>& path, uint8_t access, uint8_t share,
                         int& file) {
  Lookup at;
  if (Outcome o = Locate(path, at); o.failed()) return o;
  if (!at.exists) return Outcome::Error(kErrFileNotFound);
  if (at.isRoot || (at.entry.attr & (kAttrDirectory | kAttrVolume)))
    return Outcome::Error(kErrAccessDenied);
  if (access != kAccessRead && (at.entry.attr & kAttrReadOnly))
    return Outcome::Error(kErrAccessDenied);
  std::shared_ptr<Node> node;
  const bool exclusive = ExclusiveShare(share);
  if (Outcome o = OpenNode(at, exclusive, node); o.failed()) return o;
  file = NewHandle(std::move(node), access, exclusive);
  return Outcome::Ok();
}

Outcome ImageDrive::Create(const std::vector<std::string>& path, uint8_t attr, bool onlyNew,
                           int& file) {
  Lookup at;
  if (Outcome o = Locate(path, at); o.failed()) return o;
  if (at.isRoot || !at.validName || at.name[0] == '.') return Outcome::Error(kErrAccessDenied);
  if (onlyNew && at.exists) return Outcome::Error(kErrFileExists);
  if (at.exists && (at.entry.attr & (kAttrDirectory | kAttrVolume | kAttrReadOnly)))
    return Outcome::Error(kErrAccessDenied);
  if (Outcome o = WriteProtectCheck(); o.failed()) return o;
  // DOS marks every file it creates for backup.
  const uint8_t attrs = static_cast<uint8_t>((attr & 0x27) | kAttrArchive);
  std::shared_ptr<Node> node;
  if (at.exists) {
    if (Outcome o = OpenNode(at, false, node); o.failed()) return o;
    // Held by the handle being made, so that a failure below lets it go.
    file = NewHandle(node, kAccessReadWrite, false);
    if (Outcome o = SetLength(*node, 0); o.failed()) return o;
    const DirEntry fresh = NewEntry(at.entry.name, attrs);
    node->entry.attr = fresh.attr;
    node->entry.time = fresh.time;
    node->entry.date = fresh.date;
    node->timeSet = false;
    return SaveEntry(*node);
  }
  uint32_t slot = 0;
  if (Outcome o = volume_->FreeSlot(at.dir, slot); o.failed()) return o;
  const DirEntry e = NewEntry(at.name, attrs);
  if (Outcome o = volume_->AddEntry(at.dir, slot, e); o.failed()) return o;
  std::shared_ptr<const Directory> d;
  if (Outcome o = volume_->LoadDirectory(at.dir, d); o.failed()) return o;
  node = std::make_shared<Node>();
  node->dir = at.dir;
  node->slot = slot;
  node->offset = d->SlotOffset(slot);
  node->entry = e;
  nodes_[node->offset] = node;
  file = NewHandle(std::move(node), kAccessReadWrite, false);
  volume_->WriteFreeHint();
  return Outcome::Ok();
}

Outcome ImageDrive::SaveEntry(Node& node) {
  return volume_->WriteEntry(node.dir, node.slot, node.entry);
}

Outcome ImageDrive::Read(int file, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  Handle* h = HandleOf(file);
  if (!h) return Outcome::Error(kErrInvalidHandle);
  Node& node = *h->node;
  const uint32_t cb = volume_->layout().ClusterBytes();
  const uint32_t size = node.entry.size;
  uint32_t want = h->position >= size ? 0 : std::min(count, size - h->position);
  auto* out = static_cast<uint8_t*>(buffer);
  while (want > 0) {
    const uint32_t pos = h->position;
    const std::size_t index = pos / cb;
    const uint32_t within = pos % cb;
    const uint32_t n = ContiguousBytes(node.chain, index, within, cb, want);
    if (!volume_->ReadBytes(volume_->layout().ClusterOffset(node.chain[index]) + within, out + done,
                            n))
      return Outcome::ReadFault();
    done += n;
    want -= n;
    h->position += n;
  }
  return Outcome::Ok();
}

// Writes data over clusters the chain already has.
Outcome ImageDrive::WriteData(Node& node, uint32_t position, const uint8_t* data, uint32_t count) {
  const VolumeLayout& v = volume_->layout();
  const uint32_t cb = v.ClusterBytes();
  while (count > 0) {
    const std::size_t index = position / cb;
    const uint32_t within = position % cb;
    const uint32_t n = ContiguousBytes(node.chain, index, within, cb, count);
    if (!volume_->WriteBytes(v.ClusterOffset(node.chain[index]) + within, data, n))
      return Outcome::WriteFault();
    data += n;
    position += n;
    count -= n;
  }
  return Outcome::Ok();
}

Outcome ImageDrive::ZeroRange(Node& node, uint64_t from, uint64_t to) {
  static const std::vector<uint8_t> zeros(64 * 1024, 0);
  while (from < to) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(to - from, zeros.size()));
    if (Outcome o = WriteData(node, static_cast<uint32_t>(from), zeros.data(), n); o.failed())
      return o;
    from += n;
  }
  return Outcome::Ok();
}

// Adds up to `clusters` clusters to the end of the chain, zero-filled: a new
// cluster never shows what a deleted file left in it.  The new part is on
// the disk and in the FAT before the file's last cluster (or its entry)
// links to it.
Outcome ImageDrive::Grow(Node& node, uint32_t clusters, uint32_t& got) {
  got = 0;
  std::vector<uint32_t> fresh;
  if (Outcome o = volume_->ClaimClusters(clusters, fresh); o.failed()) return o;
  if (fresh.empty()) return Outcome::Ok();
  const VolumeLayout& v = volume_->layout();
  const std::vector<uint8_t> zeros(v.ClusterBytes(), 0);
  for (const uint32_t c : fresh)
    if (!volume_->WriteBytes(v.ClusterOffset(c), zeros.data(), zeros.size()))
      return Outcome::WriteFault();
  if (Outcome o = volume_->FlushFat(); o.failed()) return o;
  if (node.chain.empty()) {
    node.entry.cluster = fresh.front();
  } else {
    volume_->fat().Set(node.chain.back(), fresh.front());
    if (Outcome o = volume_->FlushFat(); o.failed()) return o;
  }
  node.chain.insert(node.chain.end(), fresh.begin(), fresh.end());
  got = static_cast<uint32_t>(fresh.size());
  return Outcome::Ok();
}

// DOS truncates or extends a file to the position of a zero-length write.
// Extending inside the last cluster shows whatever that cluster held past the
// old end: DOS clears nothing there.
Outcome ImageDrive::SetLength(Node& node, uint32_t length) {
  const uint32_t cb = volume_->layout().ClusterBytes();
  const uint32_t keep = ClustersFor(length, cb);
  if (length <= node.entry.size) {
    const std::vector<uint32_t> cut(
        node.chain.begin() + std::min<std::size_t>(keep, node.chain.size()), node.chain.end());
    node.entry.size = length;
    if (keep == 0) node.entry.cluster = 0;
    // The entry first: an interruption then leaves the rest as lost clusters.
    if (Outcome o = SaveEntry(node); o.failed()) return o;
    if (cut.empty()) return Outcome::Ok();
    if (keep > 0) {
      volume_->fat().Set(node.chain[keep - 1], volume_->fat().EndMark());
      if (Outcome o = volume_->FlushFat(); o.failed()) return o;
    }
    node.chain.resize(keep);
    return volume_->FreeChain(cut.front());
  }
  if (keep > node.chain.size()) {
    const uint32_t need = keep - static_cast<uint32_t>(node.chain.size());
    if (volume_->fat().FreeCount() < need) return Outcome::Error(kErrAccessDenied);
    uint32_t got = 0;
    if (Outcome o = Grow(node, need, got); o.failed()) return o;
  }
  node.entry.size = length;
  return SaveEntry(node);
}

Outcome ImageDrive::Write(int file, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  Handle* h = HandleOf(file);
  if (!h) return Outcome::Error(kErrInvalidHandle);
  if (Outcome o = WriteProtectCheck(); o.failed()) return o;
  Node& node = *h->node;
  h->written = true;
  if (count == 0) return SetLength(node, h->position);
  const uint32_t cb = volume_->layout().ClusterBytes();
  const uint64_t start = h->position;
  uint64_t end = std::min<uint64_t>(start + count, kMaxDosPosition);
  const uint32_t need = ClustersFor(end, cb);
  const uint32_t had = static_cast<uint32_t>(node.chain.size());
  if (need > had) {
    uint32_t got = 0;
    if (Outcome o = Grow(node, need - had, got); o.failed()) return o;
    // A full disk is a short write that the program sees in the count.
    end = std::min<uint64_t>(end, uint64_t{node.chain.size()} * cb);
  }
  // Nothing fits: the clusters taken for the gap stay with the file, its size
  // does not.
  if (end <= start) return node.chain.size() != had ? SaveEntry(node) : Outcome::Ok();
  const uint32_t n = static_cast<uint32_t>(end - start);
  if (Outcome o =
          WriteData(node, static_cast<uint32_t>(start), static_cast<const uint8_t*>(buffer), n);
      o.failed())
    return o;
  done = n;
  h->position = static_cast<uint32_t>(end);
  if (end > node.entry.size || node.chain.size() != had) {
    node.entry.size = std::max(node.entry.size, static_cast<uint32_t>(end));
    if (Outcome o = SaveEntry(node); o.failed()) return o;
  }
  return Outcome::Ok();
}

uint16_t ImageDrive::Seek(int file, int32_t offset, uint8_t origin, uint32_t& position) {
  Handle* h = HandleOf(file);
  if (!h) return kErrInvalidHandle;
  int64_t base = 0;
  if (origin == kSeekCurrent)
    base = h->position;
  else if (origin == kSeekEnd)
    base = h->node->entry.size;
  else if (origin != kSeekSet)
    return kErrInvalidFunction;
  const int64_t target = base + offset;
  if (target < 0 || static_cast<uint64_t>(target) > kMaxDosPosition) return kErrAccessDenied;
  h->position = static_cast<uint32_t>(target);
  position = h->position;
  return kErrNone;
}

Outcome ImageDrive::Commit(int file) {
  Handle* h = HandleOf(file);
  if (!h) return Outcome::Error(kErrInvalidHandle);
  if (writeProtected_) return Outcome::Ok();
  Node& node = *h->node;
  if (h->written) {
    node.entry.attr |= kAttrArchive;
    if (!node.timeSet) {
      const DosStamp s = now_();
      node.entry.time = s.time;
      node.entry.date = s.date;
    }
    if (Outcome o = SaveEntry(node); o.failed()) return o;
  }
  volume_->WriteFreeHint();
  if (!volume_->store().Sync()) return Outcome::WriteFault();
  return Outcome::Ok();
}

// DOS stamps a file that was written, and marks it for backup, when its
// handle is closed.
Outcome ImageDrive::Close(int file) {
  Handle* h = HandleOf(file);
  if (!h) return Outcome::Error(kErrInvalidHandle);
  Outcome result = Outcome::Ok();
  Node& node = *h->node;
  if (h->written && !writeProtected_) {
    node.entry.attr |= kAttrArchive;
    if (!node.timeSet) {
      const DosStamp s = now_();
      node.entry.time = s.time;
      node.entry.date = s.date;
    }
    result = SaveEntry(node);
  }
  volume_->WriteFreeHint();
  --node.opens;
  if (h->exclusive) --node.exclusive;
  if (node.opens == 0) nodes_.erase(node.offset);
  *h = Handle{};
  // The handle is gone whatever happened, so a retry has nothing to work on:
  // a failed entry write is reported as a plain error.
  return result.critical ? Outcome::Error(kErrWriteFault) : result;
}

Outcome ImageDrive::GetFileTime(int file, uint16_t& time, uint16_t& date) {
  Handle* h = HandleOf(file);
  if (!h) return Outcome::Error(kErrInvalidHandle);
  time = h->node->entry.time;
  date = h->node->entry.date;
  return Outcome::Ok();
}

Outcome ImageDrive::SetFileTime(int file, uint16_t time, uint16_t date) {
  Handle* h = HandleOf(file);
  if (!h) return Outcome::Error(kErrInvalidHandle);
  if (Outcome o = WriteProtectCheck(); o.failed()) return o;
  Node& node = *h->node;
  node.entry.time = time;
  node.entry.date = date;
  node.timeSet = true;
  return SaveEntry(node);
}

}  // namespace ravex::platform::image
