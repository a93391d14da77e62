#include "platform/host/dir_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "platform/cp866.h"

namespace ravex::platform::host {

namespace {

// Directories held at once; a walk over a whole disk must not keep them all.
constexpr std::size_t kMaxCachedDirs = 64;
// File system time stamps advance in coarse ticks (a few milliseconds).
constexpr int64_t kRacyWindowNs = 50'000'000;

int64_t Nanoseconds(const timespec& t) {
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

bool SameDirectoryState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino &&
         Nanoseconds(a.st_mtim) == Nanoseconds(b.st_mtim) &&
         Nanoseconds(a.st_ctim) == Nanoseconds(b.st_ctim);
}

// The CP866 form of a host name, when it has one that maps back to exactly
// the same host name and that DOS can address.
std::optional<std::string> DosNameOf(const std::string& host) {
  auto dos = Utf8ToCp866(host);
  if (!dos || dos->empty() || Cp866ToUtf8(*dos) != host) return std::nullopt;
  for (const char c : *dos)
    if (!IsDosNameByte(static_cast<uint8_t>(c)) || c == '*' || c == '?') return std::nullopt;
  return dos;
}

std::shared_ptr<DirEntries> ReadListing(int dirFd) {
  // The descriptor may be O_PATH; reading needs one of its own.
  const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return nullptr;
  }
  auto entries = std::make_shared<DirEntries>();
  while (const dirent* e = ::readdir(d)) {
    const std::string host = e->d_name;
    if (host == "." || host == "..") continue;
    if (auto dos = DosNameOf(host)) entries->push_back({host, std::move(*dos)});
  }
  ::closedir(d);
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.host < b.host; });
  return entries;
}

}  // namespace

bool IsDosNameByte(uint8_t c) {
  if (c < 0x20) return false;
  switch (c) {
    case '"':
    case '/':
    case '\\':
    case ':':
    case '<':
    case '>':
    case '|':
    case 0x7F:
      return false;
    default:
      return true;
  }
}

DirCache::Slot* DirCache::Fresh(const std::string& dir, int dirFd, bool racyWillDo) {
  struct stat st {};
  if (::fstat(dirFd, &st) != 0 || !S_ISDIR(st.st_mode)) {
    slots_.erase(dir);
    return nullptr;
  }
  auto it = slots_.find(dir);
  if (it != slots_.end() && (racyWillDo || !it->second.racy) &&
      SameDirectoryState(it->second.st, st))
    return &it->second;
  if (it == slots_.end() && slots_.size() >= kMaxCachedDirs) slots_.clear();

  timespec before{};
  ::clock_gettime(CLOCK_REALTIME, &before);
  auto entries = ReadListing(dirFd);
  ++listingsRead_;
  if (!entries) {
    slots_.erase(dir);
    return nullptr;
  }
  Slot& slot = slots_[dir];
  slot = Slot{};
  slot.entries = std::move(entries);
  slot.st = st;
  // Every change of an entry sets the modification time to the present, so
  // only a listing taken close to that time can miss one.
  // (A time in the future is no risk: a change would move it back to now.)
  const int64_t age = Nanoseconds(before) - Nanoseconds(st.st_mtim);
  slot.racy = age > -kRacyWindowNs && age < kRacyWindowNs;
  return &slot;
}

void DirCache::BuildKeys(Slot& slot) {
  slot.byUpper.clear();
  slot.byUpper.reserve(slot.entries->size());
  // Sorted by host bytes, so the first spelling of a name is the one kept.
  for (std::size_t i = 0; i < slot.entries->size(); ++i)
    slot.byUpper.emplace(upcaser_.Upcase((*slot.entries)[i].dos), i);
  slot.upcaseSnapshot = upcaser_.Snapshot();
}

std::shared_ptr<const DirEntries> DirCache::List(const std::string& dir, int dirFd) {
  Slot* slot = Fresh(dir, dirFd, false);
  return slot ? slot->entries : nullptr;
}

// A name found in a listing that is not trusted (taken too close to the
// directory's last change) was there when it was taken: it is used, and the
// host call that follows finds out if it has gone since.  Only a name that
// is not there makes the directory be read again; so a program that opens
// many files just after a change does not read the directory for each.
std::optional<std::string> DirCache::Find(const std::string& dir, int dirFd,
                                          std::string_view dosName) {
  const std::string key = upcaser_.Upcase(dosName);
  const uint64_t listingsBefore = listingsRead_;
  for (const bool racyWillDo : {true, false}) {
    Slot* slot = Fresh(dir, dirFd, racyWillDo);
    if (!slot) return std::nullopt;
    if (slot->upcaseSnapshot.empty() || !upcaser_.SameAs(slot->upcaseSnapshot)) BuildKeys(*slot);
    const auto it = slot->byUpper.find(key);
    if (it != slot->byUpper.end()) return (*slot->entries)[it->second].host;
    if (!slot->racy || listingsRead_ != listingsBefore) break;
  }
  return std::nullopt;
}

}  // namespace ravex::platform::host
