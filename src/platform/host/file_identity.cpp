#include "platform/host/file_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/host/host_dos_impl.h"

namespace ravex::platform::host {

namespace {

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Fill(const struct stat& st, FileIdentity& out) {
  out.directory = S_ISDIR(st.st_mode);
  out.size = out.directory ? 0 : static_cast<uint64_t>(st.st_size);
  out.mtime = Nanoseconds(st.st_mtim);
  out.ctime = Nanoseconds(st.st_ctim);
  out.inode = static_cast<uint64_t>(st.st_ino);
  out.device = static_cast<uint64_t>(st.st_dev);
}

}  // namespace

HostDos::IdentifiedDir::~IdentifiedDir() {
  if (fd >= 0) ::close(fd);
}

// The directory part is resolved as every service resolves it, once for all
// the files of a directory; the last component then as PathMapper resolves
// it (a link is followed only to a target inside the drive).
Outcome HostDos::IdentifyAttempt(const DosPath& p, FileIdentity& out) {
  const std::vector<std::string> dirPart(p.components.begin(),
                                         p.components.end() - (p.components.empty() ? 0 : 1));
  const bool known = identified_.fd >= 0 && identified_.drive == p.drive &&
                     identified_.components == dirPart && !p.components.empty();
  std::string root = known ? identified_.root : std::string();
  if (!known) {
    if (Outcome o = ReadyRoot(p.drive, root); o.critical) return o;
  }
  if (p.components.empty()) {
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0) return Outcome::Error(kErrPathNotFound);
    Fill(st, out);
    return Outcome::Ok();
  }
  if (!known) {
    Forget();
    ResolvedPath r;
    if (const uint16_t e = mapper_.Resolve(root, dirPart, r)) return Outcome::Error(e);
    if (!r.exists || !S_ISDIR(r.st.st_mode)) return Outcome::Error(kErrPathNotFound);
    const int fd = ::open(r.target.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Outcome::Error(kErrPathNotFound);
    identified_.fd = fd;
    identified_.drive = p.drive;
    identified_.components = dirPart;
    identified_.root = root;
    identified_.dir = r.target;
    // One listing for all the directory's files: of several spellings of a
    // name the first by bytes is the one DOS opens.
    if (const auto entries = cache_.List(r.target)) {
      for (const DirEntry& e : *entries)
        identified_.byUpper.emplace(upcaser_.Upcase(e.dos), e.host);
    }
  }
  const std::string& last = p.components.back();
  if (last == "." || last == "..") {
    ResolvedPath r;
    if (const uint16_t e = mapper_.Resolve(root, p.components, r)) return Outcome::Error(e);
    if (!r.exists) return Outcome::Error(kErrFileNotFound);
    Fill(r.st, out);
    return Outcome::Ok();
  }
  const auto host = identified_.byUpper.find(upcaser_.Upcase(last));
  if (host == identified_.byUpper.end()) return Outcome::Error(kErrFileNotFound);
  struct stat st {};
  if (::fstatat(identified_.fd, host->second.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return Outcome::Error(kErrFileNotFound);
  if (S_ISLNK(st.st_mode)) {
    const std::string entry = JoinHostPath(identified_.dir, host->second);
    std::string real;
    if (!FollowLinkInside(root, entry, real) || ::stat(real.c_str(), &st) != 0)
      return Outcome::Error(kErrFileNotFound);
  }
  Fill(st, out);
  return Outcome::Ok();
}

uint16_t HostDos::Identify(std::string_view path, FileIdentity& out) {
  out = FileIdentity{};
  DosPath p;
  if (const uint16_t rc = ParseMounted(path, false, p)) return rc;
  const uint16_t rc = RunWithCriticalErrors(p.drive, [&] { return IdentifyAttempt(p, out); });
  // A directory that could not be resolved is not remembered.
  if (rc) Forget();
  return rc;
}

void HostDos::Forget() {
  if (identified_.fd >= 0) ::close(identified_.fd);
  identified_.fd = -1;
  identified_.drive = -1;
  identified_.components.clear();
  identified_.byUpper.clear();
}

uint16_t IdentifyFile(Dos& dos, std::string_view path, FileIdentity& out) {
  out = FileIdentity{};
  auto* host = dynamic_cast<HostDos*>(&dos);
  if (!host) return kErrInvalidFunction;
  return host->Identify(path, out);
}

}  // namespace ravex::platform::host
