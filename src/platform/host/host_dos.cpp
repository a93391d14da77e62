#include "platform/host/host_dos.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/host/free_space.h"
#include "platform/host/host_dos_impl.h"

namespace ravex::platform::host {

namespace {

constexpr std::string_view kBootSectorFile = "BOOTSECT.BIN";
constexpr DosVersion kFirstVersionWithUpcaseCall{3, 30};
constexpr DosVersion kFirstVersionWith7303h{7, 10};

bool AtLeast(DosVersion v, DosVersion min) {
  return v.major > min.major || (v.major == min.major && v.minor >= min.minor);
}

int DriveIndex(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

std::string AbsoluteHostDir(const std::string& dir) {
  std::error_code ec;
  const auto abs = std::filesystem::absolute(dir, ec);
  return ec ? dir : abs.lexically_normal().string();
}

}  // namespace

uint16_t DosErrorOfErrno(int err, uint16_t notFound) {
  switch (err) {
    case ENOENT:
      return notFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    case EWOULDBLOCK:
      return kErrSharingViolation;
    case EXDEV:
      return kErrNotSameDevice;
    default:
      return kErrAccessDenied;
  }
}

Outcome OutcomeOfErrno(int err, bool write, uint16_t notFound) {
  if (err == EIO) return Outcome::Critical(write ? kCritWriteFault : kCritReadFault, write);
  if (err == EROFS) return Outcome::Critical(kCritWriteProtect, true);
  return Outcome::Error(DosErrorOfErrno(err, notFound));
}

HostDos::HostDos(Memory& memory, HostDosConfig config)
    : memory_(memory),
      version_(config.version),
      upcaser_(memory),
      cache_(upcaser_),
      mapper_(cache_) {
  uint32_t mounted = 0;
  for (const auto& m : config.drives) {
    const int d = DriveIndex(m.letter);
    if (d < 0 || drives_[static_cast<std::size_t>(d)].mounted) continue;
    Drive& drive = drives_[static_cast<std::size_t>(d)];
    drive.mounted = true;
    drive.readOnly = m.readOnly;
    drive.hostDir = AbsoluteHostDir(m.hostDir);
    if (m.listed) mounted |= 1u << d;
  }
  const int boot = DriveIndex(config.bootDrive);
  bootDrive_ = static_cast<uint8_t>(boot < 0 ? 3 : boot + 1);
  const int current = DriveIndex(config.currentDrive);
  currentDrive_ = current < 0 ? 2 : current;
  FillDriveTables(memory_, version_, mounted);
  FillUpcaseTable(memory_);
}

HostDos::~HostDos() {
  for (auto& f : files_)
    if (f.fd >= 0) ::close(f.fd);
}

std::optional<FarPtr> HostDos::UpcaseTable() {
  if (!AtLeast(version_, kFirstVersionWithUpcaseCall)) return std::nullopt;
  return kUpcaseTableAddress;
}

uint16_t HostDos::AskCriticalHandler(int drive, const Outcome& o, bool& retry) {
  const uint8_t code = *o.critical;
  const uint8_t flags = static_cast<uint8_t>(kCritAllowFail | kCritAllowRetry | kCritAllowIgnore |
                                             (o.write ? kCritWrite : 0));
  const CriticalErrorHandler& handler = GetCriticalErrorHandler();
  const CriticalAnswer answer =
      handler ? handler(code, flags, static_cast<uint8_t>(drive)) : CriticalAnswer::kFail;
  retry = answer == CriticalAnswer::kRetry;
  // Ignore on a failed write must not look like success to the program.
  if (answer == CriticalAnswer::kIgnore) return DosErrorOfCritical(code);
  return kErrFail;
}

// The mounted directory is opened once and every path is resolved from that
// descriptor.  Only when the directory is no longer at its place (removed,
// or another put there) is the drive not ready, or opened afresh.
Outcome HostDos::ReadyRoot(int drive, DriveRoot& root) {
  Drive& d = drives_[static_cast<std::size_t>(drive)];
  struct stat now {};
  if (::stat(d.hostDir.c_str(), &now) != 0 || !S_ISDIR(now.st_mode)) {
    d.root = DriveRoot{};
    return Outcome::Critical(kCritNotReady, false);
  }
  if (d.root.fd && (d.rootSt.st_dev != now.st_dev || d.rootSt.st_ino != now.st_ino))
    d.root = DriveRoot{};
  if (!d.root.fd) {
    if (!OpenDriveRoot(d.hostDir, d.root) || ::fstat(d.root.fd->get(), &d.rootSt) != 0) {
      d.root = DriveRoot{};
      return Outcome::Critical(kCritNotReady, false);
    }
  }
  root = d.root;
  return Outcome::Ok();
}

uint16_t HostDos::ParseMounted(std::string_view path, bool wildcards, DosPath& out) const {
  if (const uint16_t rc = ParseDosPath(path, currentDrive_, wildcards, out)) return rc;
  if (!drives_[static_cast<std::size_t>(out.drive)].mounted) return kErrInvalidDrive;
  return kErrNone;
}

Outcome HostDos::ResolveOn(const DosPath& path, ResolvedPath& out, DriveRoot* rootOut) {
  DriveRoot root;
  const Outcome ready = ReadyRoot(path.drive, root);
  if (ready.critical) return ready;
  if (const uint16_t rc = mapper_.Resolve(root, path.components, out)) return Outcome::Error(rc);
  if (rootOut) *rootOut = std::move(root);
  return Outcome::Ok();
}

Outcome HostDos::WriteProtectCheck(int drive) const {
  if (drives_[static_cast<std::size_t>(drive)].readOnly)
    return Outcome::Critical(kCritWriteProtect, true);
  return Outcome::Ok();
}

// --- free space ----------------------------------------------------------

Outcome HostDos::FreeSpaceAttempt(int drive, struct statvfs& vfs) {
  DriveRoot root;
  const Outcome ready = ReadyRoot(drive, root);
  if (ready.critical) return ready;
  if (::fstatvfs(root.fd->get(), &vfs) != 0) return OutcomeOfErrno(errno, false);
  return Outcome::Ok();
}

uint16_t HostDos::GetFreeSpace(uint8_t drive, FreeSpace& out) {
  out = FreeSpace{};
  const int d = drive == 0 ? currentDrive_ : drive - 1;
  if (d < 0 || d >= 26 || !drives_[static_cast<std::size_t>(d)].mounted) return kErrInvalidDrive;
  struct statvfs vfs {};
  const uint16_t rc = RunWithCriticalErrors(d, [&] { return FreeSpaceAttempt(d, vfs); });
  if (rc) return rc;
  out = FreeSpaceFor36h({vfs.f_frsize, vfs.f_blocks, vfs.f_bavail});
  return kErrNone;
}

uint16_t HostDos::GetExtFreeSpace(std::string_view root, ExtFreeSpace& out) {
  out = ExtFreeSpace{};
  if (!AtLeast(version_, kFirstVersionWith7303h)) return kErrInvalidFunction;
  DosPath p;
  if (const uint16_t rc = ParseMounted(root, false, p)) return rc;
  struct statvfs vfs {};
  const uint16_t rc =
      RunWithCriticalErrors(p.drive, [&] { return FreeSpaceAttempt(p.drive, vfs); });
  if (rc) return rc;
  out = FreeSpaceFor7303h({vfs.f_frsize, vfs.f_blocks, vfs.f_bavail});
  return kErrNone;
}

// --- sector 0 ------------------------------------------------------------
// The only sector this machine has is the boot sector, kept as a file in the
// drive's root so that a test or a user can give the floppy any content.
// Absolute reads and writes give their errors straight back, as DOS does: the
// critical-error handler is never asked about them.

namespace {

// What the sector holds now: the file's first 512 bytes, zeros beyond its
// end or when there is no file.
Outcome ReadSectorFile(const ResolvedPath& r, std::array<uint8_t, 512>& data) {
  data.fill(0);
  if (!r.exists || !S_ISREG(r.st.st_mode)) return Outcome::Ok();
  const int fd = OpenFileStep(r.targetDirFd(), r.targetName, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return OutcomeOfErrno(errno, false);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Outcome::Ok();
  }
  const ssize_t n = ::pread(fd, data.data(), data.size(), 0);
  const int err = errno;
  ::close(fd);
  if (n < 0) return OutcomeOfErrno(err, false);
  return Outcome::Ok();
}

// Whether the drive would take the sector, asked without creating or
// touching anything: the file opened for writing and closed again, or, with
// no file, the directory that would hold it.
Outcome AcceptsWrites(const ResolvedPath& r) {
  if (!r.exists) {
    if (::faccessat(r.targetDirFd(), ".", W_OK, AT_EACCESS) != 0)
      return OutcomeOfErrno(errno, true);
    return Outcome::Ok();
  }
  const int fd = OpenFileStep(r.targetDirFd(), r.targetName, O_WRONLY | O_NONBLOCK);
  if (fd < 0) return OutcomeOfErrno(errno, true);
  ::close(fd);
  return Outcome::Ok();
}

}  // namespace

uint16_t HostDos::AbsoluteRead(uint8_t drive, uint32_t sector, std::array<uint8_t, 512>& data) {
  if (drive >= 26 || !drives_[drive].mounted) return kErrInvalidDrive;
  if (sector != 0) return kErrGeneralFailure;
  ResolvedPath r;
  if (Outcome o = ResolveOn({drive, {std::string(kBootSectorFile)}}, r); o.critical || o.error)
    return DirectError(o);
  return DirectError(ReadSectorFile(r, data));
}

uint16_t HostDos::AbsoluteWrite(uint8_t drive, uint32_t sector,
                                const std::array<uint8_t, 512>& data) {
  if (drive >= 26 || !drives_[drive].mounted) return kErrInvalidDrive;
  if (sector != 0) return kErrGeneralFailure;
  const Outcome o = [&]() -> Outcome {
    ResolvedPath r;
    if (Outcome e = ResolveOn({drive, {std::string(kBootSectorFile)}}, r); e.critical || e.error)
      return e;
    if (Outcome e = WriteProtectCheck(drive); e.critical) return e;
    if (r.blocked || (r.exists && !S_ISREG(r.st.st_mode))) return Outcome::Error(kErrAccessDenied);
    // The same bytes written again change nothing: only whether the drive
    // would take them is asked, so that no file appears and no time moves.
    std::array<uint8_t, 512> now{};
    if (Outcome e = ReadSectorFile(r, now); e.critical || e.error) return e;
    if (now == data) return AcceptsWrites(r);
    const int flags = r.exists ? O_WRONLY | O_NONBLOCK : O_WRONLY | O_CREAT | O_EXCL;
    const int fd = OpenFileStep(r.targetDirFd(), r.targetName, flags, 0666);
    if (fd < 0) return OutcomeOfErrno(errno, true);
    if (!r.exists) cache_.Invalidate(r.targetDirPath());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return Outcome::Error(kErrAccessDenied);
    }
    const ssize_t n = ::pwrite(fd, data.data(), data.size(), 0);
    const int err = errno;
    ::close(fd);
    if (n < 0) return OutcomeOfErrno(err, true);
    if (static_cast<std::size_t>(n) != data.size()) return Outcome::Critical(kCritWriteFault, true);
    return Outcome::Ok();
  }();
  return DirectError(o);
}

std::unique_ptr<Dos> MakeHostDos(Memory& memory, HostDosConfig config) {
  return std::make_unique<HostDos>(memory, std::move(config));
}

}  // namespace ravex::platform::host
