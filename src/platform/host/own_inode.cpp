#include "platform/host/own_inode.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/host/beneath.h"
#include "platform/host/dos_attributes.h"

namespace ravex::platform::host {

namespace {

// A name no DOS path can address (a colon), so that the new file is never
// seen half-made.
std::string TemporaryName() {
  static std::atomic<unsigned> serial{0};
  return "RAVEX:" + std::to_string(::getpid()) + "." + std::to_string(serial++) + ".new";
}

bool CopyContent(int from, int to) {
  std::vector<char> buf(1 << 16);
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(from, buf.data(), buf.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w =
          ::pwrite(to, buf.data() + done, static_cast<std::size_t>(n - done), at + done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
    at += n;
  }
}

void CopyAttributes(int from, int to) {
  char buf[64];
  const ssize_t n = ::fgetxattr(from, kDosAttribXattr, buf, sizeof buf);
  if (n > 0) ::fsetxattr(to, kDosAttribXattr, buf, static_cast<std::size_t>(n), 0);
}

}  // namespace

int SeparateLinkedEntry(int dirFd, const std::string& name, int from, const struct stat& st,
                        bool copy) {
  const std::string temporary = TemporaryName();
  const int fd = OpenFileStep(dirFd, temporary, O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return -1;
  bool made = ::fchmod(fd, st.st_mode & 0777) == 0;
  if (made && copy) {
    made = CopyContent(from, fd);
    CopyAttributes(from, fd);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(fd, times);
  }
  // Only a privileged program can give the file back to its owner; for any
  // other the file stays its own, as any new file would.
  [[maybe_unused]] const int owned = ::fchown(fd, st.st_uid, st.st_gid);
  // The copy may take a while: the entry must still be the file that was
  // copied, or the rename would replace a file some other program put there.
  struct stat now {};
  if (made && (::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
               now.st_dev != st.st_dev || now.st_ino != st.st_ino)) {
    made = false;
    errno = EACCES;
  }
  if (made && ::renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) == 0) return fd;
  const int err = errno;
  ::unlinkat(dirFd, temporary.c_str(), 0);
  ::close(fd);
  errno = err;
  return -1;
}

}  // namespace ravex::platform::host
