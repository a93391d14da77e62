// Listings of host directories as DOS sees them, kept between calls.  A
// program that opens every file of a large directory would otherwise read
// the whole directory once per file.  A directory is named by its host path
// (the key) and given by a descriptor the caller opened beneath the drive's
// root; the listing is read and checked through that descriptor, so a path
// swapped meanwhile can never lend its names.  A listing stays valid while the
// directory's identity and modification time (to the nanosecond) are
// unchanged and this process has not changed the directory itself.  A
// listing read within a few clock ticks of the directory's last change is not
// trusted as to what it lacks, because a further change within the same tick
// would leave the time as it is.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host/dos_tables.h"

namespace ravex::platform::host {

struct DirEntry {
  std::string host;  // the name on the host (UTF-8)
  std::string dos;   // the same name in CP866, case as on the host
};

// Entries visible to DOS, sorted by host name bytes.  "." and "..", names
// that CP866 cannot write and names DOS cannot address are left out.
using DirEntries = std::vector<DirEntry>;

// True when a CP866 byte may stand in a DOS file name (wildcards aside).
bool IsDosNameByte(uint8_t c);

class DirCache {
 public:
  explicit DirCache(const NameUpcaser& upcaser) : upcaser_(upcaser) {}

  // The listing of the directory dirFd (known as dir), or null when it
  // cannot be read.
  std::shared_ptr<const DirEntries> List(const std::string& dir, int dirFd);
  // Host name of the entry that the CP866 name denotes (case-insensitive;
  // among entries differing only in case the first by bytes), or nothing.
  std::optional<std::string> Find(const std::string& dir, int dirFd, std::string_view dosName);
  // This process changed the directory: read it afresh next time.
  void Invalidate(const std::string& dir) { slots_.erase(dir); }
  // Directories read from the host so far.
  uint64_t ListingsRead() const { return listingsRead_; }

 private:
  struct Slot {
    std::shared_ptr<const DirEntries> entries;
    struct stat st {};
    bool racy = false;
    std::string upcaseSnapshot;  // the table the keys below were made with
    std::unordered_map<std::string, std::size_t> byUpper;
  };
  // The directory's slot, read afresh when it is stale, or also when it is
  // not trusted unless racyWillDo.
  Slot* Fresh(const std::string& dir, int dirFd, bool racyWillDo);
  void BuildKeys(Slot& slot);

  const NameUpcaser& upcaser_;
  std::unordered_map<std::string, Slot> slots_;
  uint64_t listingsRead_ = 0;
};

}  // namespace ravex::platform::host
