// Find first / find next on an image drive: the entries of one directory in
// their on-disk order, from a listing taken at find first (so a file created
// during the walk cannot make it loop), with DOS's attribute rules.
#include "platform/image/image_drive.h"
#include "platform/wildcard.h"

namespace ravex::platform::image {

namespace {

constexpr uint8_t kOnRequest = kAttrHidden | kAttrSystem | kAttrDirectory;

}  // namespace

struct ImageDrive::FindCursor {
  std::shared_ptr<const Directory> dir;
  uint32_t next = 0;
  std::string pattern;  // upper-cased
  uint8_t mask = 0;
  bool labels = false;  // mask 08h asks for the volume label alone
  bool fat32 = false;
  Upcase upcase;
};

uint16_t ImageDrive::FindNext(FindCursor& c, FindData& found) {
  while (c.next < c.dir->Slots()) {
    const uint8_t* raw = c.dir->Slot(c.next++);
    const SlotKind kind = KindOf(raw);
    if (kind == SlotKind::kEnd) {
      c.next = c.dir->Slots();
      break;
    }
    if (kind != SlotKind::kEntry) continue;
    const DirEntry e = DecodeEntry(raw, c.fat32);
    const bool label = (e.attr & kAttrVolume) != 0;
    if (label != c.labels) continue;
    if (!label && (e.attr & kOnRequest & ~c.mask)) continue;
    std::string name = DisplayName(e.name, label);
    if (!label && !MatchDosWildcard(c.pattern, c.upcase(name))) continue;
    found.attr = e.attr;
    found.time = e.time;
    found.date = e.date;
    found.size = (e.attr & kAttrDirectory) ? 0 : e.size;
    found.name = std::move(name);
    return kErrNone;
  }
  return kErrNoMoreFiles;
}

Outcome ImageDrive::FindFirst(const std::vector<std::string>& path, uint8_t mask,
                              std::shared_ptr<FindCursor>& cursor, FindData& found) {
  const std::vector<std::string> dirPart(path.begin(), path.end() - 1);
  Lookup at;
  if (Outcome o = Locate(dirPart, at); o.failed()) return o;
  DirId id = 0;
  if (!at.exists || !volume_->DirectoryOf(at.entry, id)) return Outcome::Error(kErrPathNotFound);
  auto c = std::make_shared<FindCursor>();
  if (Outcome o = volume_->LoadDirectory(id, c->dir); o.failed()) {
    return o.critical ? o : Outcome::Error(kErrPathNotFound);
  }
  c->pattern = upcase_(path.back());
  c->mask = mask;
  c->labels = mask == kAttrVolume;
  c->fat32 = volume_->fat32();
  c->upcase = upcase_;
  // Only the root holds the volume label.
  if (c->labels && !volume_->IsRoot(id)) return Outcome::Error(kErrNoMoreFiles);
  if (const uint16_t rc = FindNext(*c, found)) return Outcome::Error(rc);
  cursor = std::move(c);
  return Outcome::Ok();
}

}  // namespace ravex::platform::image
