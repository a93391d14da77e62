// Services on names: delete, rename and the attribute byte.  Like DOS, they
// look the name up first (a read, fine on a write-protected disk) and meet
// the write protection only when they are about to change the directory.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/dos_attributes.h"
#include "platform/host/host_dos_impl.h"

namespace ravex::platform::host {

namespace {

constexpr uint8_t kSettableAttributes =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive | kAttrDirectory;

uint16_t MissingError(const DosPath& p) {
  return p.components.empty() ? kErrPathNotFound : kErrFileNotFound;
}

// Renames without ever replacing an entry that appeared meanwhile.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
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
  if (::unlink(r.entry.c_str()) != 0) return OutcomeOfErrno(errno, true);
  cache_.Invalidate(r.dir);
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
  if (b.entry == a.entry) return Outcome::Ok();
  if (b.exists || b.blocked) return Outcome::Error(kErrAccessDenied);
  if (Outcome o = WriteProtectCheck(from.drive); o.critical) return o;
  if (const int err = RenameNoReplace(a.entry, b.entry))
    return OutcomeOfErrno(err, true, kErrPathNotFound);
  cache_.Invalidate(a.dir);
  cache_.Invalidate(b.dir);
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
    attr = ReadDosAttributes(r.target, r.st);
    return Outcome::Ok();
  });
}

Outcome HostDos::SetAttributesAttempt(const DosPath& p, uint8_t attr) {
  ResolvedPath r;
  if (Outcome o = ResolveOn(p, r); o.critical || o.error) return o;
  if (!r.exists) return Outcome::Error(MissingError(p));
  const bool isDir = S_ISDIR(r.st.st_mode);
  if (r.isRoot || (!isDir && (attr & kAttrDirectory)) || (!isDir && !S_ISREG(r.st.st_mode)))
    return Outcome::Error(kErrAccessDenied);
  if (Outcome o = WriteProtectCheck(p.drive); o.critical) return o;
  const uint8_t kept = attr & static_cast<uint8_t>(~kAttrDirectory);
  if (const int err = WriteDosAttributes(r.target, r.st, kept)) return OutcomeOfErrno(err, true);
  return Outcome::Ok();
}

uint16_t HostDos::SetAttributes(std::string_view path, uint8_t attr) {
  if (attr & ~kSettableAttributes) return kErrAccessDenied;
  DosPath p;
  if (const uint16_t rc = ParseMounted(path, false, p)) return rc;
  return RunWithCriticalErrors(p.drive, [&] { return SetAttributesAttempt(p, attr); });
}

}  // namespace ravex::platform::host
