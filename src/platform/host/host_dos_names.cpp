// Services on names: delete, rename and the attribute byte.  Like DOS, they
// look the name up first (a read, fine on a write-protected disk) and meet
// the write protection only when they are about to change the directory.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/beneath.h"
#include "platform/host/dos_attributes.h"
#include "platform/host/host_dos_impl.h"
#include "platform/host/own_inode.h"

namespace ravex::platform::host {

namespace {

constexpr uint8_t kSettableAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive | kAttrDirectory;

uint16_t MissingError(const DosPath& p) {
  return p.components.empty() ? kErrPathNotFound : kErrFileNotFound;
}

// Renames without ever replacing an entry that appeared meanwhile.
int RenameNoReplace(const ResolvedPath& from, const ResolvedPath& to) {
  const int fromDir = from.dir.fd->get();
  const int toDir = to.dir.fd->get();
  if (::renameat2(fromDir, from.name.c_str(), toDir, to.name.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat st {};
  if (::fstatat(toDir, to.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(fromDir, from.name.c_str(), toDir, to.name.c_str()) == 0 ? 0 : errno;
}

// The object a resolved path denotes, opened; its status replaces the one
// the walk saw, since the entry may have changed since.
Outcome OpenResolved(ResolvedPath& r, const DosPath& p, AttributeObject& object) {
  object.fd = OpenObjectStep(r.targetDirFd(), r.targetName, object.pathOnly, r.st);
  if (object.fd < 0) return OutcomeOfErrno(errno, false, MissingError(p));
  return Outcome::Ok();
}

}  // namespace

Outcome HostDos::DeleteAttempt(const DosPath& p) {
  ResolvedPath r;
  if (Outcome o = ResolveOn(p, r); o.critical || o.error) return o;
  if (!r.exists) return Outcome::Error(MissingError(p));
  if (r.isRoot || p.components.empty()) return Outcome::Error(kErrAccessDenied);
  if ((S_ISDIR(r.st.st_mode) || !(r.st.st_mode & S_IWUSR))) return Outcome::Error(kErrAccessDenied);
  if (Outcome o = WriteProtectCheck(p.drive); o.critical) return o;
  // The directory entry goes, not the file a link inside the drive points at.
  if (::unlinkat(r.dir.fd->get(), r.name.c_str(), 0) != 0) return OutcomeOfErrno(errno, true);
  cache_.Invalidate(r.dir.path);
  return Outcome::Ok();
}

uint16_t HostDos::Delete(std::string_view path) {
  DosPath p;
  if (const uint16_t rc = ParseMounted(path, false, p)) return rc;
  return RunWithCriticalErrors(p.drive, [&] { return DeleteAttempt(p); });
}

Outcome HostDos::RenameAttempt(const DosPath& from, const DosPath& to) {
  ResolvedPath a, b;
  if (Outcome o = ResolveOn(from, a); o.critical || o.error) return o;
  if (!a.exists) return Outcome::Error(MissingError(from));
  if (a.isRoot || from.components.empty()) return Outcome::Error(kErrAccessDenied);
  if (Outcome o = ResolveOn(to, b); o.critical || o.error) return o;
  if (b.isRoot || to.components.empty()) return Outcome::Error(kErrAccessDenied);
  // A new name that only differs in case denotes the same entry, whose
  // spelling stays as it is.
  if (b.dir.path == a.dir.path && b.name == a.name) return Outcome::Ok();
  if (b.exists || b.blocked) return Outcome::Error(kErrAccessDenied);
  if (Outcome o = WriteProtectCheck(from.drive); o.critical) return o;
  if (const int err = RenameNoReplace(a, b)) return OutcomeOfErrno(err, true, kErrPathNotFound);
  cache_.Invalidate(a.dir.path);
  cache_.Invalidate(b.dir.path);
  return Outcome::Ok();
}

uint16_t HostDos::Rename(std::string_view from, std::string_view to) {
  DosPath a, b;
  if (const uint16_t rc = ParseMounted(from, false, a)) return rc;
  if (const uint16_t rc = ParseMounted(to, false, b)) return rc;
  if (a.drive != b.drive) return kErrNotSameDevice;
  return RunWithCriticalErrors(a.drive, [&] { return RenameAttempt(a, b); });
}

uint16_t HostDos::GetAttributes(std::string_view path, uint8_t& attr) {
  DosPath p;
  if (const uint16_t rc = ParseMounted(path, false, p)) return rc;
  return RunWithCriticalErrors(p.drive, [&]() -> Outcome {
    ResolvedPath r;
    if (Outcome o = ResolveOn(p, r); o.critical || o.error) return o;
    if (!r.exists) return Outcome::Error(MissingError(p));
    AttributeObject object;
    if (Outcome o = OpenResolved(r, p, object); o.critical || o.error) return o;
    attr = ReadDosAttributes(object, r.st);
    ::close(object.fd);
    return Outcome::Ok();
  });
}

Outcome HostDos::SetAttributesAttempt(const DosPath& p, uint8_t attr) {
  ResolvedPath r;
  if (Outcome o = ResolveOn(p, r); o.critical || o.error) return o;
  if (!r.exists) return Outcome::Error(MissingError(p));
  if (r.isRoot) return Outcome::Error(kErrAccessDenied);
  // The mode and attributes are changed through a descriptor of the very
  // file checked here, never through its name again.
  AttributeObject object;
  if (Outcome o = OpenResolved(r, p, object); o.critical || o.error) return o;
  HostFd owner(object.fd);
  const bool isDir = S_ISDIR(r.st.st_mode);
  if (!isDir && (attr & kAttrDirectory)) return Outcome::Error(kErrAccessDenied);
  if (Outcome o = WriteProtectCheck(p.drive); o.critical) return o;
  // The mode belongs to the inode: a file with other names gets its own.
  if (!isDir && r.st.st_nlink > 1) {
    if (object.pathOnly) return Outcome::Error(kErrAccessDenied);
    const int fresh = SeparateLinkedEntry(r.targetDirFd(), r.targetName, object.fd, r.st, true);
    if (fresh < 0) return OutcomeOfErrno(errno, true);
    cache_.Invalidate(r.targetDirPath());
    owner.Reset(fresh);
    object.fd = fresh;
  }
  const uint8_t kept = attr & static_cast<uint8_t>(~kAttrDirectory);
  if (const int err = WriteDosAttributes(object, r.st, kept)) return OutcomeOfErrno(err, true);
  return Outcome::Ok();
}

uint16_t HostDos::SetAttributes(std::string_view path, uint8_t attr) {
  if (attr & ~kSettableAttributes) return kErrAccessDenied;
  DosPath p;
  if (const uint16_t rc = ParseMounted(path, false, p)) return rc;
  return RunWithCriticalErrors(p.drive, [&] { return SetAttributesAttempt(p, attr); });
}

}  // namespace ravex::platform::host
