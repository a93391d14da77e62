// Find first / find next.  The search walks a snapshot of the directory
// listing in host-name order, so results come in a stable order and a file
// created during the walk cannot make it loop.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>

#include "platform/host/beneath.h"
#include "platform/host/dos_attributes.h"
#include "platform/host/host_dos_impl.h"
#include "platform/wildcard.h"

namespace ravex::platform::host {

namespace {

constexpr uint8_t kOnRequest = kAttrHidden | kAttrSystem | kAttrDirectory;

void Fill(FindData& found, std::string name, uint8_t attr, const struct stat& st) {
  const DosStamp stamp = StampOfHostTime(st.st_mtim);
  found.attr = attr;
  found.time = stamp.time;
  found.date = stamp.date;
  found.size = S_ISDIR(st.st_mode) ? 0
                                   : static_cast<uint32_t>(std::min<uint64_t>(
                                         static_cast<uint64_t>(st.st_size), 0xFFFFFFFFu));
  found.name = std::move(name);
}

}  // namespace

struct HostDos::FindCursor {
  DriveRoot root;
  DirChain chain;       // down to the directory searched
  std::string pattern;  // CP866 as given; upper-cased with the table of the moment
  uint8_t mask = 0;
  std::shared_ptr<const DirEntries> entries;
  std::size_t next = 0;
  int dots = 0;  // "." and ".." still to report
  // Upper-case names already met: of several spellings only the first by
  // bytes is the file that DOS name opens, so only it is reported.
  std::unordered_set<std::string> seen;
  FileIdentity lastFound;  // of the entry reported last
};

uint16_t HostDos::StepFind(FindCursor& c, FindData& found) {
  const std::string pattern = upcaser_.Upcase(c.pattern);
  while (c.dots > 0) {
    const std::string name = c.dots-- == 2 ? "." : "..";
    if (!MatchDosWildcard(pattern, name)) continue;
    const DirRef& dir = c.chain[name == "." ? c.chain.size() - 1 : c.chain.size() - 2];
    struct stat st {};
    if (::fstat(dir.fd->get(), &st) != 0) continue;
    FillIdentity(st, c.lastFound);
    Fill(found, name, kAttrDirectory, st);
    return kErrNone;
  }
  while (c.entries && c.next < c.entries->size()) {
    const DirEntry& e = (*c.entries)[c.next++];
    std::string upper = upcaser_.Upcase(e.dos);
    if (!MatchDosWildcard(pattern, upper) || !c.seen.insert(upper).second) continue;
    ResolvedPath r;
    r.targetChain = c.chain;
    r.targetName = e.host;
    const int dirFd = c.chain.back().fd->get();
    if (::fstatat(dirFd, e.host.c_str(), &r.st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISLNK(r.st.st_mode) && !mapper_.FollowLink(c.root, c.chain, e.host, r)) continue;
    if (!S_ISREG(r.st.st_mode) && !S_ISDIR(r.st.st_mode)) continue;
    // Read by name, the object is never opened: a listing of a large
    // directory costs a lookup per file beside its stat, no more.
    uint8_t attr = 0;
    const ReadByName byName = ReadDosAttributesAt(r.targetDirFd(), r.targetName, r.st, attr);
    if (byName == ReadByName::kGone) continue;
    if (byName == ReadByName::kUnsupported) {
      AttributeObject object;
      object.fd = OpenObjectStep(r.targetDirFd(), r.targetName, object.pathOnly, r.st);
      if (object.fd < 0) continue;
      const HostFd owner(object.fd);
      attr = ReadDosAttributes(object, r.st);
    }
    const struct stat& st = r.st;
    if (attr & kOnRequest & ~c.mask) continue;
    FillIdentity(st, c.lastFound);
    Fill(found, std::move(upper), attr, st);
    return kErrNone;
  }
  return kErrNoMoreFiles;
}

uint16_t HostDos::FindFirst(std::string_view pattern, uint8_t attrMask, FindState& state,
                            FindData& found) {
  state.impl.reset();
  DosPath p;
  if (const uint16_t rc = ParseMounted(pattern, true, p)) return rc;
  if (p.components.empty()) return kErrPathNotFound;
  auto cursor = std::make_shared<FindCursor>();
  const uint16_t rc = RunWithCriticalErrors(p.drive, [&]() -> Outcome {
    DriveRoot root;
    if (Outcome o = ReadyRoot(p.drive, root); o.critical) return o;
    const std::vector<std::string> dirPart(p.components.begin(), p.components.end() - 1);
    ResolvedPath r;
    if (const uint16_t e = mapper_.Resolve(root, dirPart, r)) return Outcome::Error(e);
    if (!r.exists || !S_ISDIR(r.st.st_mode) || !mapper_.EnterDirectory(r, cursor->chain))
      return Outcome::Error(kErrPathNotFound);
    cursor->root = std::move(root);
    return Outcome::Ok();
  });
  if (rc) return rc;
  // DOS has no volume label here to give.
  if (attrMask == kAttrVolume) return kErrNoMoreFiles;
  cursor->pattern = p.components.back();
  cursor->mask = attrMask;
  const DirRef& dir = cursor->chain.back();
  cursor->entries = cache_.List(dir.path, dir.fd->get());
  if (!cursor->entries) return kErrPathNotFound;
  cursor->dots = cursor->chain.size() > 1 && (attrMask & kAttrDirectory) ? 2 : 0;
  if (const uint16_t step = StepFind(*cursor, found)) return step;
  state.impl = std::move(cursor);
  return kErrNone;
}

uint16_t HostDos::FindNext(FindState& state, FindData& found) {
  if (!state.impl) return kErrNoMoreFiles;
  auto* cursor = static_cast<FindCursor*>(state.impl.get());
  const uint16_t rc = StepFind(*cursor, found);
  if (rc) state.impl.reset();
  return rc;
}

uint16_t HostDos::IdentifyFound(const FindState& state, FileIdentity& out) {
  out = FileIdentity{};
  const auto* cursor = static_cast<const FindCursor*>(state.impl.get());
  if (!cursor) return kErrNoMoreFiles;
  out = cursor->lastFound;
  return kErrNone;
}

}  // namespace ravex::platform::host
