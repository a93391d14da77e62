#include "scan.h"

#include <algorithm>

#include "digest.h"
#include "dos_file.h"

namespace ravex::checker {

namespace {

using platform::Dos;
using platform::FindData;

constexpr uint8_t kFindAll =
    platform::kAttrHidden | platform::kAttrSystem | platform::kAttrDirectory;
// A directory whose path is this long can hold no file that could be listed.
constexpr std::size_t kMaxDirPath = kMaxListedName - 1;

// A directory's listing in find order; the result is 0 for an empty one.
uint16_t ListDirectory(Dos& dos, const std::string& dir, std::vector<FindData>& out) {
  platform::FindState state;
  FindData found;
  uint16_t rc = dos.FindFirst(dir + "*.*", kFindAll, state, found);
  while (rc == platform::kErrNone) {
    if (found.name != "." && found.name != "..") out.push_back(found);
    rc = dos.FindNext(state, found);
  }
  if (rc == platform::kErrNoMoreFiles) return 0;
  return rc;
}

// Everything DOS tells about a listing; a link back to an ancestor lists
// exactly what the ancestor lists.
uint64_t ListingDigest(const std::vector<FindData>& entries) {
  Bytes b;
  for (const FindData& f : entries) {
    PutText(b, f.name);
    PutU8(b, 0);
    PutU8(b, f.attr);
    PutU32(b, f.size);
    PutU16(b, f.time);
    PutU16(b, f.date);
  }
  return DigestAdd(kDigestStart, b.data(), b.size());
}

class Walker {
 public:
  Walker(Dos& dos, const ScanHooks& hooks, ScanResult& result)
      : dos_(dos), hooks_(hooks), result_(result) {}

  uint16_t Walk(const std::string& dir) {
    std::vector<FindData> entries;
    if (const uint16_t rc = ListDirectory(dos_, dir, entries)) return rc;
    const uint64_t listing = ListingDigest(entries);
    if (std::find(ancestors_.begin(), ancestors_.end(), listing) != ancestors_.end()) {
      result_.loops.push_back(dir);
      return platform::kErrNone;
    }
    ancestors_.push_back(listing);
    for (const FindData& f : entries) {
      if (f.attr & platform::kAttrDirectory)
        Descend(dir + f.name + "\\");
      else
        AddFile(dir + f.name, f);
    }
    ancestors_.pop_back();
    return platform::kErrNone;
  }

 private:
  void Descend(const std::string& dir) {
    if (dir.size() > kMaxDirPath) {
      result_.tooLong.push_back(dir + "*.*");
      return;
    }
    if (const uint16_t rc = Walk(dir)) result_.unreadable.push_back({dir, rc});
  }

  void AddFile(std::string path, const FindData& f) {
    if (hooks_.excluded && hooks_.excluded(path)) return;
    if (path.size() > kMaxListedName) {
      result_.tooLong.push_back(std::move(path));
      return;
    }
    FileEntry e;
    if (const uint16_t rc = DigestFile(dos_, path, e.digest)) {
      result_.unreadable.push_back({std::move(path), rc});
      return;
    }
    e.name = std::move(path);
    e.size = f.size;
    e.time = f.time;
    e.date = f.date;
    result_.files.push_back(std::move(e));
    if (hooks_.progress) hooks_.progress(result_.files.size());
  }

  Dos& dos_;
  const ScanHooks& hooks_;
  ScanResult& result_;
  std::vector<uint64_t> ancestors_;
};

}  // namespace

uint16_t ScanDrive(Dos& dos, char drive, const ScanHooks& hooks, ScanResult& result) {
  result = ScanResult{};
  Walker walker(dos, hooks, result);
  const uint16_t rc = walker.Walk(std::string{drive, ':', '\\'});
  std::sort(result.files.begin(), result.files.end(),
            [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
  return rc;
}

}  // namespace ravex::checker
