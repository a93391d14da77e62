/*
 * Gives the host identity of the file or directory a DOS path names, resolved through HostDos's
 * drive root, path mapper and directory cache. The last directory resolved (drive, components,
 * root and descriptor chain) is kept in identified_, so successive lookups in one directory reuse
 * its descriptors and look up only the final name. Forget clears this state, and Identify calls it
 * after any error. IdentifyFile and IdentifyFound reach the service through IdentitySource, and
 * answer kErrInvalidFunction when the Dos does not provide it.
 */
#include "platform/host/file_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/host/host_dos_impl.h"

namespace ravex::platform::host {

namespace {

int64_t Nanoseconds(const timespec& t) {
  // Example: tv_sec 1 and tv_nsec 500000000 give 1500000000.
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

void FillIdentity(const struct stat& st, FileIdentity& out) {
  // A directory reports size 0, whatever st_size holds.
  out.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  out.mtime = Nanoseconds(st.st_mtim);
  out.ctime = Nanoseconds(st.st_ctim);
  out.inode = static_cast<uint64_t>(st.st_ino);
  out.device = static_cast<uint64_t>(st.st_dev);
}

// The directory part is resolved as every service resolves it, once for all
// the files of a directory; the last component is then looked up from the
// directory's descriptor, a link followed only to a target inside the drive.
Outcome HostDos::IdentifyAttempt(const DosPath& p, FileIdentity& out) {
  // A path with no components is the drive root: its identity comes from the root descriptor
  // itself.
  if (p.components.empty()) {
    DriveRoot root;
    if (Outcome o = ReadyRoot(p.drive, root); o.critical) return o;
    struct stat st {};
    if (::fstat(root.fd->get(), &st) != 0) return Outcome::Error(kErrPathNotFound);
    FillIdentity(st, out);
    return Outcome::Ok();
  }
  const std::string& last = p.components.back();
  // When the last component is "." or "..", it is not looked up by name in the cache; the whole
  // path is resolved instead.
  if (last == "." || last == "..") {
    ResolvedPath r;
    if (Outcome o = ResolveOn(p, r); o.critical || o.error) return o;
    if (!r.exists) return Outcome::Error(kErrFileNotFound);
    FillIdentity(r.st, out);
    return Outcome::Ok();
  }
  const std::vector<std::string> dirPart(p.components.begin(), p.components.end() - 1);
  // A match needs a non-empty chain. Forget empties the chain and sets drive to -1, so nothing
  // matches after it.
  const bool known = !identified_.chain.empty() && identified_.drive == p.drive &&
                     identified_.components == dirPart;
  if (!known) {
    // Cleared before rebuilding, so a failure part way through leaves no directory remembered.
    Forget();
    DriveRoot root;
    DirChain chain;
    if (dirPart.empty()) {
      if (Outcome o = ReadyRoot(p.drive, root); o.critical) return o;
      // At the root, the chain is the root descriptor alone, named ".".
      chain = {{root.fd, root.path, "."}};
    } else {
      ResolvedPath r;
      if (Outcome o = ResolveOn({p.drive, dirPart}, r, &root); o.critical || o.error) return o;
      // A path that resolves to a file, or to a directory the mapper cannot enter, counts as path
      // not found.
      if (!r.exists || !S_ISDIR(r.st.st_mode) || !mapper_.EnterDirectory(r, chain))
        return Outcome::Error(kErrPathNotFound);
    }
    identified_.drive = p.drive;
    identified_.components = dirPart;
    identified_.root = root;
    identified_.chain = std::move(chain);
  }
  // The directory cache knows the spelling DOS opens and notices changes.
  const DirRef& dir = identified_.chain.back();
  // The cache maps the DOS name to the host spelling; no entry means file not found.
  const auto host = cache_.Find(dir.path, dir.fd->get(), last);
  if (!host) return Outcome::Error(kErrFileNotFound);
  struct stat st {};
  // The link itself is stat'ed first, so that a link goes to FollowLink and its target's stat
  // replaces its own.
  if (::fstatat(dir.fd->get(), host->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return Outcome::Error(kErrFileNotFound);
  if (S_ISLNK(st.st_mode)) {
    ResolvedPath r;
    if (!mapper_.FollowLink(identified_.root, identified_.chain, *host, r))
      return Outcome::Error(kErrFileNotFound);
    st = r.st;
  }
  FillIdentity(st, out);
  return Outcome::Ok();
}

uint16_t HostDos::Identify(std::string_view path, FileIdentity& out) {
  out = FileIdentity{};
  DosPath p;
  // Wildcards are not allowed here, so the path names one entry.
  if (const uint16_t rc = ParseMounted(path, false, p)) return rc;
  const uint16_t rc = RunWithCriticalErrors(p.drive, [&] { return IdentifyAttempt(p, out); });
  // A directory that could not be resolved is not remembered.
  if (rc) Forget();
  return rc;
}

void HostDos::Forget() {
  identified_.drive = -1;
  identified_.components.clear();
  identified_.root = DriveRoot{};
  identified_.chain.clear();
}

uint16_t IdentifyFile(Dos& dos, std::string_view path, FileIdentity& out) {
  out = FileIdentity{};
  // out has been zeroed, so on this error it reads as not Known.
  auto* source = dynamic_cast<IdentitySource*>(&dos);
  if (!source) return kErrInvalidFunction;
  return source->Identify(path, out);
}

uint16_t IdentifyFound(Dos& dos, const FindState& state, FileIdentity& out) {
  out = FileIdentity{};
  auto* source = dynamic_cast<IdentitySource*>(&dos);
  if (!source) return kErrInvalidFunction;
  return source->IdentifyFound(state, out);
}

}  // namespace ravex::platform::host
