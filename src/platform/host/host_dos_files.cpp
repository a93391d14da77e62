// File handles: open, create, read, write, seek, close, and the handle's
// time stamp.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/dos_time.h"
#include "platform/host/beneath.h"
#include "platform/host/dos_attributes.h"
#include "platform/host/host_dos_impl.h"
#include "platform/host/own_inode.h"

namespace ravex::platform::host {

namespace {

constexpr uint64_t kMaxDosPosition = 0xFFFFFFFF;
// One host read or write at most, so that ssize_t results stay exact.
constexpr uint32_t kMaxChunk = 1u << 30;

bool ValidAccess(uint8_t access) {
  return access <= kAccessReadWrite;
}

bool ValidShare(uint8_t share) {
  return share <= (kShareDenyNone >> 4);
}

// Deny-all and deny-write keep every other opener out; the other modes
// only keep out those who deny everyone.
int LockFor(uint8_t shareBits) {
  const uint8_t share = static_cast<uint8_t>(shareBits << 4);
  return (share == kShareDenyAll || share == kShareDenyWrite ? LOCK_EX : LOCK_SH) | LOCK_NB;
}

bool ReadOnlyFile(const struct stat& st) {
  return !(st.st_mode & S_IWUSR);
}

// The entry gets an inode of its own (own_inode.h) in place of the one open
// as fd, locked with lock.  Returns its descriptor, or -1 with errno set.
int OwnInode(int dirFd, const std::string& name, int fd, const struct stat& st, bool copy,
             int lock) {
  int from = fd;
  int reader = -1;
  if (copy && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY) {
    reader = OpenFileStep(dirFd, name, O_RDONLY | O_NONBLOCK);
    struct stat now {};
    if (reader < 0 || ::fstat(reader, &now) != 0 || now.st_dev != st.st_dev ||
        now.st_ino != st.st_ino) {
      if (reader >= 0) ::close(reader);
      errno = EACCES;
      return -1;
    }
    from = reader;
  }
  const int fresh = SeparateLinkedEntry(dirFd, name, from, st, copy);
  const int err = errno;
  if (reader >= 0) ::close(reader);
  if (fresh < 0 || ::flock(fresh, lock) != 0) {
    if (fresh >= 0) ::close(fresh);
    errno = fresh < 0 ? err : EWOULDBLOCK;
    return -1;
  }
  return fresh;
}

}  // namespace

DosStamp StampOfHostTime(const timespec& t) {
  struct tm local {};
  const time_t secs = t.tv_sec;
  if (!::localtime_r(&secs, &local)) return PackDosStamp({t.tv_sec < 0 ? 1900 : 9999});
  return PackDosStamp({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec});
}

HostDos::OpenFile* HostDos::FileOf(int16_t handle) {
  const int slot = handle - kFirstHandle;
  if (slot < 0 || slot >= kMaxOpenFiles) return nullptr;
  OpenFile& f = files_[static_cast<std::size_t>(slot)];
  return f.fd >= 0 ? &f : nullptr;
}

int HostDos::FreeSlot() const {
  for (int i = 0; i < kMaxOpenFiles; ++i)
    if (files_[static_cast<std::size_t>(i)].fd < 0) return i;
  return -1;
}

Outcome HostDos::OpenAttempt(const DosPath& p, uint8_t access, uint8_t share, int16_t& handle) {
  ResolvedPath r;
  if (Outcome o = ResolveOn(p, r); o.critical || o.error) return o;
  if (!r.exists) return Outcome::Error(kErrFileNotFound);
  if (!S_ISREG(r.st.st_mode)) return Outcome::Error(kErrAccessDenied);
  if (access != kAccessRead && ReadOnlyFile(r.st)) return Outcome::Error(kErrAccessDenied);
  const int slot = FreeSlot();
  if (slot < 0) return Outcome::Error(kErrTooManyOpenFiles);
  // On a write-protected drive the open succeeds as on DOS; the writes then
  // meet the protection.  The host file is never opened for writing there.
  const bool hostWrite =
      access != kAccessRead && !drives_[static_cast<std::size_t>(p.drive)].readOnly;
  int flags = O_RDONLY;
  if (hostWrite) flags = access == kAccessWrite ? O_WRONLY : O_RDWR;
  int fd = OpenFileStep(r.targetDirFd(), r.targetName, flags | O_NONBLOCK);
  if (fd < 0) return OutcomeOfErrno(errno, hostWrite);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Outcome::Error(kErrAccessDenied);
  }
  if (::flock(fd, LockFor(share)) != 0) {
    const int err = errno;
    ::close(fd);
    return Outcome::Error(DosErrorOfErrno(err));
  }
  if (hostWrite && st.st_nlink > 1) {
    const int fresh = OwnInode(r.targetDirFd(), r.targetName, fd, st, true, LockFor(share));
    const int err = errno;
    ::close(fd);
    if (fresh < 0) return OutcomeOfErrno(err, true);
    cache_.Invalidate(r.targetDirPath());
    fd = fresh;
  }
  files_[static_cast<std::size_t>(slot)] = {fd, p.drive, access, false};
  handle = static_cast<int16_t>(kFirstHandle + slot);
  return Outcome::Ok();
}

uint16_t HostDos::Open(std::string_view path, uint8_t mode, int16_t& handle) {
  const uint8_t access = mode & 0x07;
  const uint8_t share = (mode >> 4) & 0x07;
  if (!ValidAccess(access) || !ValidShare(share) || (mode & 0x08)) return kErrInvalidAccess;
  DosPath p;
  if (const uint16_t rc = ParseMounted(path, false, p)) return rc;
  return RunWithCriticalErrors(p.drive, [&] { return OpenAttempt(p, access, share, handle); });
}

Outcome HostDos::CreateAttempt(const DosPath& p, uint8_t attr, bool onlyNew, int16_t& handle) {
  ResolvedPath r;
  if (Outcome o = ResolveOn(p, r); o.critical || o.error) return o;
  if (r.blocked || r.isRoot || p.components.empty()) return Outcome::Error(kErrAccessDenied);
  if (onlyNew && r.exists) return Outcome::Error(kErrFileExists);
  if (r.exists && (!S_ISREG(r.st.st_mode) || ReadOnlyFile(r.st)))
    return Outcome::Error(kErrAccessDenied);
  if (Outcome o = WriteProtectCheck(p.drive); o.critical) return o;
  const int slot = FreeSlot();
  if (slot < 0) return Outcome::Error(kErrTooManyOpenFiles);
  const int dirFd = r.targetDirFd();
  // A new entry is made only where none is (O_EXCL never follows a link).
  const int flags = r.exists ? O_RDWR | O_NONBLOCK : O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK;
  int fd = OpenFileStep(dirFd, r.targetName, flags, 0666);
  // An entry made meanwhile by someone else is never taken over.
  if (fd < 0 && errno == EEXIST && onlyNew) return Outcome::Error(kErrFileExists);
  if (fd < 0) return OutcomeOfErrno(errno == EEXIST ? EACCES : errno, true);
  if (!r.exists) cache_.Invalidate(r.targetDirPath());
  struct stat st {};
  // Truncate only once the lock is held: a file another handle keeps to
  // itself must not lose its content to a failed create.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LockFor(0)) != 0) {
    const int err = errno;
    ::close(fd);
    return Outcome::Error(err == EWOULDBLOCK ? uint16_t{kErrSharingViolation}
                                             : uint16_t{kErrAccessDenied});
  }
  if (st.st_nlink > 1) {
    const int fresh = OwnInode(dirFd, r.targetName, fd, st, false, LockFor(0));
    const int err = errno;
    ::close(fd);
    if (fresh < 0 || ::fstat(fresh, &st) != 0) {
      if (fresh >= 0) ::close(fresh);
      return OutcomeOfErrno(err, true);
    }
    cache_.Invalidate(r.targetDirPath());
    fd = fresh;
  }
  if (::ftruncate(fd, 0) != 0) {
    const int err = errno;
    ::close(fd);
    return OutcomeOfErrno(err, true);
  }
  WriteDosAttributesFd(fd, st, attr);
  files_[static_cast<std::size_t>(slot)] = {fd, p.drive, kAccessReadWrite, false};
  handle = static_cast<int16_t>(kFirstHandle + slot);
  return Outcome::Ok();
}

uint16_t HostDos::Create(std::string_view path, uint8_t attr, int16_t& handle) {
  if (attr & (kAttrVolume | kAttrDirectory)) return kErrAccessDenied;
  DosPath p;
  if (const uint16_t rc = ParseMounted(path, false, p)) return rc;
  return RunWithCriticalErrors(p.drive, [&] { return CreateAttempt(p, attr, false, handle); });
}

uint16_t HostDos::CreateNew(std::string_view path, uint8_t attr, int16_t& handle) {
  if (attr & (kAttrVolume | kAttrDirectory)) return kErrAccessDenied;
  DosPath p;
  if (const uint16_t rc = ParseMounted(path, false, p)) return rc;
  return RunWithCriticalErrors(p.drive, [&] { return CreateAttempt(p, attr, true, handle); });
}

uint16_t HostDos::Read(int16_t handle, void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  OpenFile* f = FileOf(handle);
  if (!f) return kErrInvalidHandle;
  if (f->access == kAccessWrite) return kErrAccessDenied;
  auto* out = static_cast<uint8_t*>(buffer);
  return RunWithCriticalErrors(f->drive, [&]() -> Outcome {
    while (done < count) {
      const ssize_t n = ::read(f->fd, out + done, std::min(count - done, kMaxChunk));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return OutcomeOfErrno(errno, false);
      if (n == 0) break;
      done += static_cast<uint32_t>(n);
    }
    return Outcome::Ok();
  });
}

uint16_t HostDos::Write(int16_t handle, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  OpenFile* f = FileOf(handle);
  if (!f) return kErrInvalidHandle;
  if (f->access == kAccessRead) return kErrAccessDenied;
  const auto* in = static_cast<const uint8_t*>(buffer);
  return RunWithCriticalErrors(f->drive, [&]() -> Outcome {
    if (Outcome o = WriteProtectCheck(f->drive); o.critical) return o;
    const off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0) return OutcomeOfErrno(errno, true);
    f->written = true;
    // DOS truncates on a zero-length write; that is how files are shortened.
    if (count == 0) {
      if (::ftruncate(f->fd, pos) != 0) return OutcomeOfErrno(errno, true);
      return Outcome::Ok();
    }
    const uint64_t room =
        kMaxDosPosition - std::min<uint64_t>(static_cast<uint64_t>(pos), kMaxDosPosition);
    const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>(count, room));
    while (done < limit) {
      const ssize_t n = ::write(f->fd, in + done, std::min(limit - done, kMaxChunk));
      if (n < 0 && errno == EINTR) continue;
      // A full disk is a short write that the program sees in the count.
      if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;
      if (n < 0) return OutcomeOfErrno(errno, true);
      if (n == 0) break;
      done += static_cast<uint32_t>(n);
    }
    return Outcome::Ok();
  });
}

uint16_t HostDos::Seek(int16_t handle, int32_t offset, uint8_t origin, uint32_t& position) {
  OpenFile* f = FileOf(handle);
  if (!f) return kErrInvalidHandle;
  int64_t base = 0;
  if (origin == kSeekCurrent) {
    base = ::lseek(f->fd, 0, SEEK_CUR);
  } else if (origin == kSeekEnd) {
    struct stat st {};
    base = ::fstat(f->fd, &st) == 0 ? st.st_size : -1;
  } else if (origin != kSeekSet) {
    return kErrInvalidFunction;
  }
  if (base < 0) return kErrAccessDenied;
  const int64_t target = base + offset;
  // Past the end is allowed (the file grows on the next write); before the
  // start, or past what a 32-bit position can say, is not.
  if (target < 0 || static_cast<uint64_t>(target) > kMaxDosPosition) return kErrAccessDenied;
  if (::lseek(f->fd, target, SEEK_SET) < 0) return kErrAccessDenied;
  position = static_cast<uint32_t>(target);
  return kErrNone;
}

// DOS sets the archive bit of a file that was written when it is closed.
// Only a file whose kept attributes say otherwise needs the change.
void HostDos::MarkArchived(const OpenFile& file) {
  char buf[64];
  const ssize_t n = ::fgetxattr(file.fd, kDosAttribXattr, buf, sizeof buf);
  if (n <= 0) return;
  const auto attr = ParseDosAttribText(std::string_view(buf, static_cast<std::size_t>(n)));
  if (!attr || (*attr & kAttrArchive)) return;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return;
  const uint8_t readOnly = (st.st_mode & S_IWUSR) ? 0 : kAttrReadOnly;
  WriteDosAttributesFd(file.fd, st,
                       static_cast<uint8_t>((*attr & ~kAttrReadOnly) | readOnly | kAttrArchive));
}

uint16_t HostDos::Close(int16_t handle) {
  OpenFile* f = FileOf(handle);
  if (!f) return kErrInvalidHandle;
  if (f->written) MarkArchived(*f);
  ::close(f->fd);
  *f = OpenFile{};
  return kErrNone;
}

uint16_t HostDos::Commit(int16_t handle) {
  OpenFile* f = FileOf(handle);
  if (!f) return kErrInvalidHandle;
  return RunWithCriticalErrors(f->drive, [&]() -> Outcome {
    while (::fsync(f->fd) != 0) {
      if (errno == EINTR) continue;
      // A file that cannot be synced (not a disk file) has nothing to put there.
      if (errno == EINVAL || errno == EROFS) break;
      return OutcomeOfErrno(errno, true);
    }
    return Outcome::Ok();
  });
}

uint16_t HostDos::GetFileTime(int16_t handle, uint16_t& time, uint16_t& date) {
  OpenFile* f = FileOf(handle);
  if (!f) return kErrInvalidHandle;
  struct stat st {};
  if (::fstat(f->fd, &st) != 0) return DosErrorOfErrno(errno);
  const DosStamp s = StampOfHostTime(st.st_mtim);
  time = s.time;
  date = s.date;
  return kErrNone;
}

uint16_t HostDos::SetFileTime(int16_t handle, uint16_t time, uint16_t date) {
  OpenFile* f = FileOf(handle);
  if (!f) return kErrInvalidHandle;
  return RunWithCriticalErrors(f->drive, [&]() -> Outcome {
    if (Outcome o = WriteProtectCheck(f->drive); o.critical) return o;
    const DosDateTime t = UnpackDosStamp(time, date);
    struct tm local {};
    local.tm_year = t.year - 1900;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    local.tm_hour = t.hour;
    local.tm_min = t.minute;
    local.tm_sec = t.second;
    local.tm_isdst = -1;  // whatever the local rules say for that day
    const time_t secs = ::mktime(&local);
    const timespec times[2] = {{0, UTIME_OMIT}, {secs, 0}};
    if (::futimens(f->fd, times) != 0) return OutcomeOfErrno(errno, true);
    return Outcome::Ok();
  });
}

}  // namespace ravex::platform::host
