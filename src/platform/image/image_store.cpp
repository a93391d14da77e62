/*
 * Byte stores for disk images. FileStore reads and writes a locked host file with positioned I/O,
 * and MemoryStore works on a vector whose writes can be made to fail. Each access is checked with
 * InRange before any byte is touched, and neither store grows. OpenImageFile opens, checks and
 * locks the file, then hands the descriptor to a FileStore, which closes it when destroyed.
 */
#include "platform/image/image_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ravex::platform::image {

namespace {

// Subtracting instead of adding means offset + count cannot wrap, and testing offset <= size first
// keeps the subtraction from wrapping. With size 512, offset 510 and count 4, the test is 4 > 2,
// so the range is refused.
bool InRange(uint64_t offset, std::size_t count, uint64_t size) {
  return offset <= size && count <= size - offset;
}

class FileStore final : public ImageStore {
 public:
  FileStore(int fd, uint64_t size, bool writable) : fd_(fd), size_(size), writable_(writable) {}
  ~FileStore() override { ::close(fd_); }
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;

  uint64_t Size() const override { return size_; }
  bool Writable() const override { return writable_; }

  bool ReadAt(uint64_t offset, void* data, std::size_t count) override {
    if (!InRange(offset, count, size_)) return false;
    auto* out = static_cast<uint8_t*>(data);
    // pread may return fewer bytes than asked, so the loop carries on from where it stopped and
    // retries on EINTR. A return of zero (end of file) or an error fails the whole read.
    while (count > 0) {
      const ssize_t n = ::pread(fd_, out, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out += n;
      offset += static_cast<uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool WriteAt(uint64_t offset, const void* data, std::size_t count) override {
    // The image never grows: a volume lies inside the file it was found in.
    if (!writable_ || !InRange(offset, count, size_)) return false;
    const auto* in = static_cast<const uint8_t*>(data);
    while (count > 0) {
      const ssize_t n = ::pwrite(fd_, in, count, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      in += n;
      offset += static_cast<uint64_t>(n);
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }

  bool Sync() override {
    // Retries when a signal interrupts the sync; any other error is reported.
    while (::fdatasync(fd_) != 0)
      if (errno != EINTR) return false;
    return true;
  }

 private:
  int fd_;
  uint64_t size_;
  bool writable_;
};

}  // namespace

bool MemoryStore::ReadAt(uint64_t offset, void* data, std::size_t count) {
  if (!InRange(offset, count, bytes_.size())) return false;
  std::memcpy(data, bytes_.data() + offset, count);
  return true;
}

bool MemoryStore::WriteAt(uint64_t offset, const void* data, std::size_t count) {
  if (!writable_ || dead_ || !InRange(offset, count, bytes_.size())) return false;
  // Once the hook refuses a write, dead_ stays set, so every later write fails before reaching the
  // hook.
  if (beforeWrite && !beforeWrite(offset, count)) {
    dead_ = true;
    return false;
  }
  std::memcpy(bytes_.data() + offset, data, count);
  return true;
}

bool IsImageFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

OpenImageResult OpenImageFile(const std::string& path, bool readOnly) {
  OpenImageResult r;
  bool writable = !readOnly;
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY);
  // A file we may not open for writing (no permission, or a read-only file system) is opened again
  // read-only, and its store reports itself as not writable.
  if (fd < 0 && writable && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    writable = false;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  }
  if (fd < 0) {
    r.error = std::string("cannot open the image: ") + std::strerror(errno);
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    r.error = "the image is not a regular file";
    return r;
  }
  // Both kinds of lock: emulators that lock their disk images use one or the
  // other (QEMU takes open-file-description record locks).
  struct flock record {};
  // The zeroed l_start and l_len cover the whole file. The lock type follows writability, as the
  // flock mode does.
  record.l_type = writable ? F_WRLCK : F_RDLCK;
  record.l_whence = SEEK_SET;
  if (::flock(fd, (writable ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 ||
      ::fcntl(fd, F_OFD_SETLK, &record) != 0) {
    // errno is saved first, because close may overwrite it.
    const int err = errno;
    ::close(fd);
    r.error = err == EWOULDBLOCK || err == EAGAIN || err == EACCES
                  ? "the image is in use by another program"
                  : std::string("cannot lock the image: ") + std::strerror(err);
    return r;
  }
  r.store = std::make_unique<FileStore>(fd, static_cast<uint64_t>(st.st_size), writable);
  return r;
}

}  // namespace ravex::platform::image
