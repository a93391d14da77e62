#include "checker/scan.h"

#include <algorithm>
#include <utility>

namespace ravex::checker {

namespace {

using platform::Dos;
using platform::FindData;

constexpr uint8_t kFindAll =
    platform::kAttrHidden | platform::kAttrSystem | platform::kAttrDirectory;
// A directory whose path is this long can hold no file that could be listed.
constexpr std::size_t kMaxDirPath = kMaxListedName - 1;
constexpr uint64_t kLargestDosFile = 0xFFFFFFFFull;

struct Listed {
  FindData found;
  FileIdentity id;
  bool known = false;  // id is the host's word
};

// A directory's listing in find order, each entry with its identity when
// the search can tell it; the result is 0 for an empty one.
uint16_t ListDirectory(Dos& dos, const std::string& dir, const IdentifyFoundFn& identify,
                       std::vector<Listed>& out) {
  platform::FindState state;
  Listed entry;
  uint16_t rc = dos.FindFirst(dir + "*.*", kFindAll, state, entry.found);
  while (rc == platform::kErrNone) {
    if (entry.found.name != "." && entry.found.name != "..") {
      entry.known = identify && identify(state, entry.id) == platform::kErrNone;
      out.push_back(std::move(entry));
    }
    rc = dos.FindNext(state, entry.found);
  }
  if (rc == platform::kErrNoMoreFiles) return 0;
  return rc;
}

using Place = std::pair<uint64_t, uint64_t>;  // device, inode

class Walker {
 public:
  Walker(Dos& dos, const ScanHooks& hooks, ScanResult& result)
      : dos_(dos), hooks_(hooks), result_(result) {}

  // A directory is a loop only when it is, on the host, one of the
  // directories it lies in; two directories that merely list alike are both
  // walked, or a copy of a directory would be a place to hide.
  uint16_t Walk(const std::string& dir) {
    FileIdentity id;
    // The root is "C:\"; any other directory is named without its last
    // backslash.
    const std::string named = dir.size() > 3 ? dir.substr(0, dir.size() - 1) : dir;
    const bool known = Identify(named, id);
    return Walk(dir, id, known);
  }

 private:
  // id: the directory's identity, when known.
  uint16_t Walk(const std::string& dir, const FileIdentity& id, bool identified) {
    const bool known = identified && id.Known();
    const Place place{id.device, id.inode};
    if (known && std::find(ancestors_.begin(), ancestors_.end(), place) != ancestors_.end()) {
      result_.loops.push_back(dir);
      return platform::kErrNone;
    }
    std::vector<Listed> entries;
    if (const uint16_t rc = ListDirectory(dos_, dir, hooks_.identifyFound, entries)) return rc;
    ancestors_.push_back(known ? place : Place{});
    for (Listed& e : entries) {
      if (e.found.attr & platform::kAttrDirectory)
        Descend(dir + e.found.name + "\\", e);
      else
        AddFile(dir + e.found.name, e);
    }
    ancestors_.pop_back();
    return platform::kErrNone;
  }

  bool Identify(const std::string& path, FileIdentity& id) {
    return hooks_.identify && hooks_.identify(path, id) == platform::kErrNone;
  }

  void Descend(const std::string& dir, Listed& listed) {
    if (dir.size() > kMaxDirPath) {
      result_.tooLong.push_back(dir + "*.*");
      return;
    }
    if (!listed.known) listed.known = Identify(dir.substr(0, dir.size() - 1), listed.id);
    if (const uint16_t rc = Walk(dir, listed.id, listed.known))
      result_.unreadable.push_back({dir, rc});
  }

  void AddFile(std::string path, const Listed& listed) {
    const FindData& f = listed.found;
    if (hooks_.excluded && hooks_.excluded(path)) return;
    if (path.size() > kMaxListedName) {
      result_.tooLong.push_back(std::move(path));
      return;
    }
    FileEntry e;
    // Without the host's word, a size at DOS's cap may be one beyond it.
    bool known = listed.known;
    if (known)
      e.id = listed.id;
    else
      known = Identify(path, e.id);
    if (!known) e.id = FileIdentity{};
    if (known ? e.id.size > kLargestDosFile : f.size == kLargestDosFile) {
      result_.tooLarge.push_back(std::move(path));
      return;
    }
    e.name = std::move(path);
    e.size = f.size;
    e.time = f.time;
    e.date = f.date;
    result_.files.push_back(std::move(e));
  }

  Dos& dos_;
  const ScanHooks& hooks_;
  ScanResult& result_;
  std::vector<Place> ancestors_;
};

}  // namespace

uint16_t ScanDrive(Dos& dos, char drive, const ScanHooks& hooks, ScanResult& result) {
  result = ScanResult{};
  if (hooks.expected > 0) result.files.reserve(hooks.expected + hooks.expected / 64 + 16);
  Walker walker(dos, hooks, result);
  const uint16_t rc = walker.Walk(std::string{drive, ':', '\\'});
  // A walk in listing order is mostly in name order already.
  const auto byName = [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; };
  if (!std::is_sorted(result.files.begin(), result.files.end(), byName))
    std::sort(result.files.begin(), result.files.end(), byName);
  return rc;
}

}  // namespace ravex::checker
