// Mounting, names, attributes, free space and absolute sectors of an image
// drive.
#include "platform/image/image_drive.h"

#include <algorithm>

#include "platform/image/image_drive_node.h"

namespace ravex::platform::image {

namespace {

// SetAttributes rejects any bit outside these four with access denied, so a program can never set
// or clear the directory or volume bit this way.
constexpr uint8_t kSettableAttrs = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

}  // namespace

// Only stores the mount and callbacks; nothing is opened until Ready runs on first use, and claim
// may be left empty, in which case no volume is claimed.
ImageDrive::ImageDrive(ImageMount mount, StoreOpener open, Reporter report, Upcase upcase,
                       StampNow now, VolumeClaim claim)
    : mount_(std::move(mount)),
      open_(std::move(open)),
      report_(std::move(report)),
      now_(std::move(now)),
      upcase_(std::move(upcase)),
      claim_(std::move(claim)) {}

// Only a drive that became ready writes its free-cluster hint back at teardown; a drive that never
// mounted leaves the image untouched.
ImageDrive::~ImageDrive() {
  if (volume_) volume_->WriteFreeHint();
}

void ImageDrive::ReportOnce(const std::string& why) {
  // The reason is recorded before the reporter is checked, so a repeated reason is dropped on
  // insert and, with no reporter set, nothing is ever printed.
  if (!reported_.insert(why).second || !report_) return;
  report_(std::string("drive ") + mount_.letter + ": (" + mount_.file + "): " + why);
}

// Each failure returns not-ready without setting volume_, so every later call retries the whole
// mount from the start while ReportOnce keeps the message from repeating.
Outcome ImageDrive::Ready() {
  if (volume_) return Outcome::Ok();
  // A negative partition number cannot name any MBR entry, so the drive stays not ready on every
  // call.
  if (mount_.partition < 0) {
    ReportOnce("no such partition (an MBR has partitions @1 to @4)");
    return Outcome::Critical(kCritNotReady, false);
  }
  OpenImageResult opened = open_(mount_);
  if (!opened.store) {
    ReportOnce(opened.error);
    return Outcome::Critical(kCritNotReady, false);
  }
  VolumeLayout layout;
  std::string error;
  if (!FindVolume(*opened.store, mount_.partition, layout, error)) {
    ReportOnce(error);
    return Outcome::Critical(kCritNotReady, false);
  }
  // The claim comes after FindVolume because it is keyed by the volume's byte offset in the image;
  // a returned reason means another drive already holds that volume.
  if (claim_) {
    if (const auto taken = claim_(mount_, layout.offset)) {
      ReportOnce(*taken);
      return Outcome::Critical(kCritNotReady, false);
    }
  }
  // Either the mount's flag or a store that cannot be written makes every writing service fail
  // through WriteProtectCheck with a retryable write-protect error.
  writeProtected_ = mount_.readOnly || !opened.store->Writable();
  auto volume = std::make_unique<FatVolume>(std::move(opened.store), layout, upcase_);
  // volume_ is set only after Load succeeds; on failure the local volume is destroyed and Ready
  // stays failing.
  if (!volume->Load()) {
    ReportOnce("the FAT cannot be read");
    return Outcome::Critical(kCritNotReady, false);
  }
  volume_ = std::move(volume);
  return Outcome::Ok();
}

Outcome ImageDrive::WriteProtectCheck() const {
  if (writeProtected_) return Outcome::Critical(kCritWriteProtect, true);
  return Outcome::Ok();
}

// Every path service enters through here, so the image is mounted on demand by whichever call
// comes first.
Outcome ImageDrive::Locate(const std::vector<std::string>& path, Lookup& out) {
  if (Outcome o = Ready(); o.failed()) return o;
  return volume_->Resolve(path, out);
}

DirEntry ImageDrive::NewEntry(const ShortName& name, uint8_t attr) const {
  DirEntry e;
  e.name = name;
  e.attr = attr;
  const DosStamp s = now_();
  e.time = s.time;
  e.date = s.date;
  return e;
}

// nodes_ holds weak pointers, so an entry whose handles have all closed, or whose offset was never
// opened, yields null.
std::shared_ptr<ImageDrive::Node> ImageDrive::OpenNodeAt(uint64_t offset) const {
  const auto it = nodes_.find(offset);
  return it == nodes_.end() ? nullptr : it->second.lock();
}

// Must follow any move of an open file's entry, or later lookups by the new offset would miss the
// node that handles still use.
void ImageDrive::Rekey(const std::shared_ptr<Node>& node, uint64_t newOffset) {
  nodes_.erase(node->offset);
  node->offset = newOffset;
  nodes_[newOffset] = node;
}

Outcome ImageDrive::Delete(const std::vector<std::string>& path) {
  Lookup at;
  if (Outcome o = Locate(path, at); o.failed()) return o;
  if (!at.exists) return Outcome::Error(kErrFileNotFound);
  if (at.isRoot || (at.entry.attr & (kAttrDirectory | kAttrVolume | kAttrReadOnly)))
    return Outcome::Error(kErrAccessDenied);
  // Another handle still uses the clusters; freeing them now would hand them
  // to the next file while that handle writes.
  if (OpenNodeAt(at.offset)) return Outcome::Error(kErrAccessDenied);
  // Existence and attribute checks come first, so on a protected drive a missing file still
  // reports not-found.
  if (Outcome o = WriteProtectCheck(); o.failed()) return o;
  if (Outcome o = volume_->ReplaceEntry(at.dir, at.slot, nullptr); o.failed()) return o;
  // An empty file's entry has cluster 0 and no chain to free.
  if (at.entry.cluster == 0) return Outcome::Ok();
  if (Outcome o = volume_->FreeChain(at.entry.cluster); o.failed()) return o;
  volume_->WriteFreeHint();
  return Outcome::Ok();
}

Outcome ImageDrive::Rename(const std::vector<std::string>& from,
                           const std::vector<std::string>& to) {
  Lookup src;
  if (Outcome o = Locate(from, src); o.failed()) return o;
  if (!src.exists) return Outcome::Error(kErrFileNotFound);
  if (src.isRoot || (src.entry.attr & kAttrVolume)) return Outcome::Error(kErrAccessDenied);
  Lookup dst;
  if (Outcome o = Locate(to, dst); o.failed()) return o;
  if (dst.exists || dst.isRoot || !dst.validName || dst.name[0] == '.')
    return Outcome::Error(kErrAccessDenied);
  // DOS renames directories in place but never moves them.
  const bool sameDir = dst.dir == src.dir;
  if ((src.entry.attr & kAttrDirectory) && !sameDir) return Outcome::Error(kErrAccessDenied);
  if (Outcome o = WriteProtectCheck(); o.failed()) return o;
  const std::shared_ptr<Node> node = OpenNodeAt(src.offset);
  // The open node's entry is taken over the directory copy because a handle may have changed it in
  // memory.
  DirEntry moved = node ? node->entry : src.entry;
  moved.name = dst.name;
  if (sameDir) {
    // The long name goes first: interrupted, the file keeps its old short name.
    if (Outcome o = volume_->ReplaceEntry(src.dir, src.slot, &moved); o.failed()) return o;
    // The node is renamed too, so a later SaveEntry from an open handle does not write the old
    // name back.
    if (node) node->entry.name = dst.name;
    return Outcome::Ok();
  }
  // Into another directory: the slot is made ready first, and the old entry
  // goes before the new one is written, so that an interruption leaves lost
  // clusters rather than two entries sharing one chain.
  uint32_t slot = 0;
  // FreeSlot runs before anything is removed, so a target directory with no room fails the call
  // with the source entry intact.
  if (Outcome o = volume_->FreeSlot(dst.dir, slot); o.failed()) return o;
  if (Outcome o = volume_->ReplaceEntry(src.dir, src.slot, nullptr); o.failed()) return o;
  if (Outcome o = volume_->AddEntry(dst.dir, slot, moved); o.failed()) return o;
  volume_->WriteFreeHint();
  // The open node follows its entry: dir, slot and offset key now point at the new slot, so the
  // handle's later SaveEntry writes there.
  if (node) {
    std::shared_ptr<const Directory> d;
    if (Outcome o = volume_->LoadDirectory(dst.dir, d); o.failed()) return o;
    node->dir = dst.dir;
    node->slot = slot;
    node->entry.name = dst.name;
    Rekey(node, d->SlotOffset(slot));
  }
  return Outcome::Ok();
}

Outcome ImageDrive::GetAttributes(const std::vector<std::string>& path, uint8_t& attr) {
  Lookup at;
  if (Outcome o = Locate(path, at); o.failed()) return o;
  if (at.isRoot) return Outcome::Error(kErrPathNotFound);
  if (!at.exists) return Outcome::Error(kErrFileNotFound);
  const std::shared_ptr<Node> node = OpenNodeAt(at.offset);
  // Attributes come from the open file's entry when there is one, the same source SetAttributes
  // updates.
  attr = node ? node->entry.attr : at.entry.attr;
  return Outcome::Ok();
}

Outcome ImageDrive::SetAttributes(const std::vector<std::string>& path, uint8_t attr) {
  if (attr & ~kSettableAttrs) return Outcome::Error(kErrAccessDenied);
  Lookup at;
  if (Outcome o = Locate(path, at); o.failed()) return o;
  if (at.isRoot) return Outcome::Error(kErrPathNotFound);
  if (!at.exists) return Outcome::Error(kErrFileNotFound);
  if (at.entry.attr & kAttrVolume) return Outcome::Error(kErrAccessDenied);
  if (Outcome o = WriteProtectCheck(); o.failed()) return o;
  const std::shared_ptr<Node> node = OpenNodeAt(at.offset);
  DirEntry e = node ? node->entry : at.entry;
  // Only the directory bit survives from the old entry; for example, an entry of 0x30 set to 0x01
  // becomes 0x11.
  e.attr = static_cast<uint8_t>((e.attr & kAttrDirectory) | attr);
  if (Outcome o = volume_->WriteEntry(at.dir, at.slot, e); o.failed()) return o;
  if (node) node->entry.attr = e.attr;
  return Outcome::Ok();
}

Outcome ImageDrive::FreeSpace(uint64_t& clusterBytes, uint64_t& total, uint64_t& available,
                              uint32_t& sectorsPerCluster, uint32_t& bytesPerSector) {
  if (Outcome o = Ready(); o.failed()) return o;
  const VolumeLayout& v = volume_->layout();
  clusterBytes = v.ClusterBytes();
  total = v.clusterCount;
  // Available comes from the FAT's free count in memory, which Grow and FreeChain keep current,
  // not from the stored hint.
  available = volume_->fat().FreeCount();
  sectorsPerCluster = v.sectorsPerCluster;
  bytesPerSector = v.bytesPerSector;
  return Outcome::Ok();
}

Outcome ImageDrive::AbsoluteRead(uint32_t sector, std::array<uint8_t, 512>& data) {
  if (Outcome o = Ready(); o.failed()) return o;
  const VolumeLayout& v = volume_->layout();
  // The sector buffer of this machine holds 512 bytes; larger sectors do not fit.
  if (v.bytesPerSector != data.size() || sector >= v.totalSectors)
    return Outcome::Error(kErrGeneralFailure);
  if (!volume_->ReadBytes(v.SectorOffset(sector), data.data(), data.size()))
    return Outcome::ReadFault();
  return Outcome::Ok();
}

Outcome ImageDrive::AbsoluteWrite(uint32_t sector, const std::array<uint8_t, 512>& data) {
  if (Outcome o = Ready(); o.failed()) return o;
  const VolumeLayout& v = volume_->layout();
  if (v.bytesPerSector != data.size() || sector >= v.totalSectors)
    return Outcome::Error(kErrGeneralFailure);
  if (Outcome o = WriteProtectCheck(); o.failed()) return o;
  if (!volume_->WriteBytes(v.SectorOffset(sector), data.data(), data.size()))
    return Outcome::WriteFault();
  // Reload runs after every raw write, since the sector may lie in the FAT or a directory the
  // volume keeps loaded; if it fails, a read fault is reported although the write itself went
  // through.
  if (!volume_->Reload()) return Outcome::ReadFault();
  return Outcome::Ok();
}

}  // namespace ravex::platform::image
