/*
 * Opens host objects one directory entry at a time from a descriptor, refusing links and names of
 * more than one component. The method, openat2 with beneath and no-symlink resolution or plain
 * openat with O_NOFOLLOW, is probed on first use and kept in a process-wide atomic that
 * ForceStepMethod can override. Every public step goes through Step, which checks the name before
 * either method runs.
 */
#include "platform/host/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace ravex::platform::host {

namespace {

// kNoMethod means nothing has been probed yet; CurrentStepMethod fills it in, and ForceStepMethod
// with nullopt puts it back so the next call probes again.
constexpr int kNoMethod = -1;
std::atomic<int> method{kNoMethod};

constexpr uint64_t kResolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;

int Openat2(int dirFd, const std::string& name, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  // The kernel rejects a nonzero mode unless the open can create a file, so the mode is passed
  // only with O_CREAT or O_TMPFILE.
  how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
  how.resolve = kResolve;
  for (;;) {
    const long fd = ::syscall(SYS_openat2, dirFd, name.c_str(), &how, sizeof how);
    // The kernel may ask for a retry when a rename raced the lookup.
    if (fd < 0 && errno == EAGAIN) continue;
    return static_cast<int>(fd);
  }
}

StepMethod Probe() {
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = kResolve;
  // A path-only open of the current directory is enough to show whether openat2 is allowed; any
  // failure selects openat.
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
  if (fd < 0) return StepMethod::kOpenat;  // ENOSYS, or a filter that refuses it
  ::close(static_cast<int>(fd));
  return StepMethod::kOpenat2;
}

// A name is one component: never empty, no slash, never "." or "..".
bool SingleComponent(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

int Step(int dirFd, const std::string& name, int flags, mode_t mode) {
  // Checked before either method so that openat, which would resolve slashes and "..", is held to
  // one component just like openat2.
  if (!SingleComponent(name)) {
    errno = EINVAL;
    return -1;
  }
  if (CurrentStepMethod() == StepMethod::kOpenat2) return Openat2(dirFd, name, flags, mode);
  // With a single component, O_NOFOLLOW on the last name is the only link check needed.
  return ::openat(dirFd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace

HostFd::~HostFd() {
  if (fd_ >= 0) ::close(fd_);
}

void HostFd::Reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

StepMethod CurrentStepMethod() {
  int m = method.load(std::memory_order_relaxed);
  if (m == kNoMethod) {
    m = static_cast<int>(Probe());
    method.store(m, std::memory_order_relaxed);
  }
  return static_cast<StepMethod>(m);
}

void ForceStepMethod(std::optional<StepMethod> m) {
  method.store(m ? static_cast<int>(*m) : kNoMethod, std::memory_order_relaxed);
}

int OpenDirStep(int dirFd, const std::string& name) {
  return Step(dirFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW, 0);
}

int OpenFileStep(int dirFd, const std::string& name, int flags, mode_t mode) {
  return Step(dirFd, name, flags | O_NOFOLLOW | O_NOCTTY, mode);
}

int OpenObjectStep(int dirFd, const std::string& name, bool& pathOnly, struct stat& st) {
  pathOnly = false;
  st = {};
  // Non-blocking, so that a FIFO put in the drive cannot stop the program.
  // "." is the directory dirFd itself: no step to take.
  const auto open = [&](int flags) {
    return name == "." ? ::openat(dirFd, ".", flags | O_DIRECTORY | O_CLOEXEC)
                       : OpenFileStep(dirFd, name, flags);
  };
  int fd = open(O_RDONLY | O_NONBLOCK);
  // A file the program may not read fails with EACCES; O_PATH needs no read permission, so its
  // attributes can still be read and changed through /proc/self/fd.
  if (fd < 0 && errno == EACCES) {
    pathOnly = true;
    fd = open(O_PATH);
  }
  if (fd < 0) return -1;
  // Anything but a regular file or directory is closed again, such as a FIFO or a link opened as
  // itself; a link reports ELOOP, everything else EACCES.
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    const bool link = S_ISLNK(st.st_mode);
    ::close(fd);
    errno = link ? ELOOP : EACCES;
    return -1;
  }
  return fd;
}

std::string DescriptorPath(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace ravex::platform::host
