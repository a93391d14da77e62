// Descriptor steps beneath a drive's root.  Every host object the DOS
// services touch is reached from the root's descriptor one directory entry at
// a time, and no step ever follows a symbolic link or climbs with "..": an
// entry that another program swaps for a link between two calls makes the
// step fail instead of leading elsewhere.  Where the kernel has openat2, a
// step is an openat2 with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS; otherwise an
// openat with O_NOFOLLOW (and O_DIRECTORY for directories), which holds for a
// single component just the same.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

namespace ravex::platform::host {

// An open descriptor, closed with its last owner.
class HostFd {
 public:
  explicit HostFd(int fd) : fd_(fd) {}
  ~HostFd();
  HostFd(const HostFd&) = delete;
  HostFd& operator=(const HostFd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd);

 private:
  int fd_;
};
using SharedFd = std::shared_ptr<const HostFd>;

enum class StepMethod { kOpenat2, kOpenat };
// The method in use: openat2 when the kernel answers it, probed once.
StepMethod CurrentStepMethod();
// Tests run both methods on a kernel that has openat2; nothing probes again.
void ForceStepMethod(std::optional<StepMethod> method);

// A directory's descriptor for further steps (O_PATH: only search
// permission is needed, as for a path walk).  -1 with errno set; ELOOP or
// ENOTDIR when the entry is a link or no directory.
int OpenDirStep(int dirFd, const std::string& name);
// The entry itself with flags (O_RDONLY, O_RDWR, O_CREAT | O_EXCL and so on),
// never through a link.  -1 with errno set.
int OpenFileStep(int dirFd, const std::string& name, int flags, mode_t mode = 0);
// The directory or file an entry is, opened for reading its attributes and
// changing its mode; an object the caller may not read is opened O_PATH and
// pathOnly is set (the attribute calls then go through /proc/self/fd).
// Only a regular file or a directory is opened (st is its status); anything
// else fails with ELOOP (a link) or EACCES.  The name "." opens dirFd's
// directory itself.
int OpenObjectStep(int dirFd, const std::string& name, bool& pathOnly, struct stat& st);

// The host path of a descriptor for calls that have no descriptor form:
// /proc/self/fd/N, which the kernel resolves to that very object.
std::string DescriptorPath(int fd);

}  // namespace ravex::platform::host
