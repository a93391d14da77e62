// Find first / find next.  The search walks a snapshot of the directory
// listing in host-name order, so results come in a stable order and a file
// created during the walk cannot make it loop.
#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>

#include "platform/host/dos_attributes.h"
#include "platform/host/host_dos_impl.h"
#include "platform/wildcard.h"

namespace ravex::platform::host {

namespace {

constexpr uint8_t kOnRequest = kAttrHidden | kAttrSystem | kAttrDirectory;

std::string ParentDir(const std::string& dir) {
  const auto slash = dir.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : dir.substr(0, slash);
}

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
  std::string root;
  std::string dir;
  std::string pattern;  // CP866 as given; upper-cased with the table of the moment
  uint8_t mask = 0;
  std::shared_ptr<const DirEntries> entries;
  std::size_t next = 0;
  int dots = 0;  // "." and ".." still to report
  // Upper-case names already met: of several spellings only the first by
  // bytes is the file that DOS name opens, so only it is reported.
  std::unordered_set<std::string> seen;
};

uint16_t HostDos::StepFind(FindCursor& c, FindData& found) {
  const std::string pattern = upcaser_.Upcase(c.pattern);
  while (c.dots > 0) {
    const std::string name = c.dots-- == 2 ? "." : "..";
    if (!MatchDosWildcard(pattern, name)) continue;
    struct stat st {};
    if (::stat(name == "." ? c.dir.c_str() : ParentDir(c.dir).c_str(), &st) != 0) continue;
    Fill(found, name, kAttrDirectory, st);
    return kErrNone;
  }
  while (c.entries && c.next < c.entries->size()) {
    const DirEntry& e = (*c.entries)[c.next++];
    std::string upper = upcaser_.Upcase(e.dos);
    if (!MatchDosWildcard(pattern, upper) || !c.seen.insert(upper).second) continue;
    std::string target = JoinHostPath(c.dir, e.host);
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      std::string real;
      if (!FollowLinkInside(c.root, target, real) || ::stat(real.c_str(), &st) != 0) continue;
      target = std::move(real);
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    const uint8_t attr = ReadDosAttributes(target, st);
    if (attr & kOnRequest & ~c.mask) continue;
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
    std::string root;
    if (Outcome o = ReadyRoot(p.drive, root); o.critical) return o;
    const std::vector<std::string> dirPart(p.components.begin(), p.components.end() - 1);
    ResolvedPath r;
    if (const uint16_t e = mapper_.Resolve(root, dirPart, r)) return Outcome::Error(e);
    if (!r.exists || !S_ISDIR(r.st.st_mode)) return Outcome::Error(kErrPathNotFound);
    cursor->root = root;
    cursor->dir = r.target;
    return Outcome::Ok();
  });
  if (rc) return rc;
  // DOS has no volume label here to give.
  if (attrMask == kAttrVolume) return kErrNoMoreFiles;
  cursor->pattern = p.components.back();
  cursor->mask = attrMask;
  cursor->entries = cache_.List(cursor->dir);
  if (!cursor->entries) return kErrPathNotFound;
  cursor->dots = cursor->dir != cursor->root && (attrMask & kAttrDirectory) ? 2 : 0;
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

}  // namespace ravex::platform::host
