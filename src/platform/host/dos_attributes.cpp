/*
 * Reads and writes a file's DOS attribute byte by combining the owner-write permission bit with a
 * hex text kept in an extended attribute. Reads go through the descriptor, through /proc/self/fd
 * for a path-only descriptor, or by name with getxattrat, and each route ends in AttributesOf.
 * Writes build an XattrTarget of set, remove and chmod operations for either a path or a
 * descriptor, so StoreAttributes runs one sequence for both. A process-wide flag remembers when
 * getxattrat is missing or forbidden, so later by-name reads stop trying it.
 */
#include "platform/host/dos_attributes.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>

#include "platform/dos.h"
#include "platform/host/beneath.h"

namespace ravex::platform::host {

namespace {

// The bits a directory can carry beyond its directory bit; any of them being set means its
// extended attribute has to be written.
constexpr uint8_t kKeptBits = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// getxattrat(2), Linux 6.13 and later; the C library may not know it yet.
#ifdef SYS_getxattrat
constexpr long kGetxattrat = SYS_getxattrat;
#else
constexpr long kGetxattrat = 464;
#endif
struct XattrArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};
std::atomic<bool> byNameMissing{false};

bool XattrsUnsupported(int err) {
  return err == ENOTSUP || err == EOPNOTSUPP;
}

// What the extended attribute holds when nothing needs keeping: absent.
bool IsDefault(uint8_t attr, bool isDir) {
  // A file's default is archive without hidden or system, and a directory's is none of the kept
  // bits. For example, a file with 0x21 (read-only, archive) counts as default, because read-only
  // lives in the mode.
  const uint8_t extra = attr & (kAttrHidden | kAttrSystem);
  return isDir ? (attr & kKeptBits) == 0 : extra == 0 && (attr & kAttrArchive);
}

// The operations on one file, by path or by descriptor.
struct XattrTarget {
  std::function<int(const std::string&)> set;
  std::function<int()> remove;
  std::function<int(mode_t)> chmod;
};

int StoreAttributes(const XattrTarget& t, const struct stat& st, uint8_t attr) {
  const bool isDir = S_ISDIR(st.st_mode);
  // User extended attributes need write permission on the file, so a
  // read-only file is made writable for the moment of the change.
  mode_t mode = st.st_mode & 07777;
  // Only owner-write is added, and it is added before the xattr call; if that chmod fails, nothing
  // has been changed yet.
  if (!isDir && !(mode & S_IWUSR)) {
    mode |= S_IWUSR;
    if (t.chmod(mode) != 0) return errno;
  }
  int rc = 0;
  if (IsDefault(attr, isDir)) {
    // ENODATA only means there was nothing to remove. On a file system without xattrs, the hidden,
    // system and archive bits are simply not kept.
    if (t.remove() != 0 && errno != ENODATA && !XattrsUnsupported(errno)) rc = errno;
  } else {
    // A directory's stored text includes its directory bit: a hidden directory (0x02) is stored as
    // "0x12".
    const std::string text =
        FormatDosAttribText(static_cast<uint8_t>(attr | (isDir ? kAttrDirectory : 0)));
    if (t.set(text) != 0 && !XattrsUnsupported(errno)) rc = errno;
  }
  if (!isDir) {
    // A read-only file loses every write bit, including any added above, so it ends without write
    // permission; otherwise owner-write stays set and no chmod is needed. An earlier xattr error
    // takes precedence over a chmod error.
    const mode_t wanted = (attr & kAttrReadOnly) ? (mode & ~kAnyWrite) : (mode | S_IWUSR);
    // Compared with the mode as it is now, which may be the temporary writable one.
    if (wanted != mode && t.chmod(wanted) != 0 && rc == 0) rc = errno;
  }
  return rc;
}

}  // namespace

std::optional<uint8_t> ParseDosAttribText(std::string_view text) {
  const auto nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  // Only "0x" followed by one or two hex digits is accepted, so the value fits a byte. "0x22"
  // followed by a NUL and junk parses as 0x22, while "22" or a bare "0x" fail.
  if (text.size() < 3 || text.size() > 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
    return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    const int d = HexDigit(text[i]);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return static_cast<uint8_t>(value);
}

std::string FormatDosAttribText(uint8_t attr) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s = "0x";
  // No leading zero is written below 0x10: 0x02 becomes "0x2" and 0x22 stays "0x22".
  if (attr >= 0x10) s.push_back(kHex[attr >> 4]);
  s.push_back(kHex[attr & 0x0F]);
  return s;
}

namespace {

// The attribute byte from what the extended attribute read gave (n bytes of
// buf, or nothing when n is not positive).
uint8_t AttributesOf(const char* buf, ssize_t n, const struct stat& st) {
  const bool isDir = S_ISDIR(st.st_mode);
  // Only hidden, system and archive are taken from the text; read-only comes from the mode and
  // directory from the file type. Without usable text, a file reads 0x20 (0x21 when not
  // owner-writable) and a directory reads 0x10.
  uint8_t attr = isDir ? 0 : kAttrArchive;
  if (n > 0) {
    if (auto v = ParseDosAttribText(std::string_view(buf, static_cast<std::size_t>(n))))
      attr = *v & (kAttrHidden | kAttrSystem | kAttrArchive);
  }
  if (isDir) return static_cast<uint8_t>(attr | kAttrDirectory);
  if (!(st.st_mode & S_IWUSR)) attr |= kAttrReadOnly;
  return attr;
}

}  // namespace

uint8_t ReadDosAttributes(AttributeObject object, const struct stat& st) {
  char buf[64];
  // A path-only descriptor cannot be used with fgetxattr, so it is read through the /proc path
  // instead.
  const ssize_t n = object.pathOnly ? ::getxattr(DescriptorPath(object.fd).c_str(), kDosAttribXattr,
                                                 buf, sizeof buf)
                                    : ::fgetxattr(object.fd, kDosAttribXattr, buf, sizeof buf);
  // A failed read, such as ENODATA when the attribute is absent, leaves n negative and so gives
  // the default byte.
  return AttributesOf(buf, n, st);
}

ReadByName ReadDosAttributesAt(int dirFd, const std::string& name, const struct stat& st,
                               uint8_t& attr) {
  // A name with a slash is refused so that only one entry of dirFd is read; AT_SYMLINK_NOFOLLOW
  // keeps a link from being followed.
  if (byNameMissing.load(std::memory_order_relaxed) || name.empty() ||
      name.find('/') != std::string::npos)
    return ReadByName::kUnsupported;
  char buf[64];
  // The kernel takes the buffer address and size in this struct, and the struct's own size is
  // passed after it.
  XattrArgs args{reinterpret_cast<uintptr_t>(buf), sizeof buf, 0};
  const long n = ::syscall(kGetxattrat, dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW, kDosAttribXattr,
                           &args, sizeof args);
  if (n < 0 && (errno == ENOSYS || errno == EPERM)) {
    // An older kernel, or a filter that forbids the call.
    if (errno == ENOSYS || errno == EPERM) byNameMissing.store(true, std::memory_order_relaxed);
    return ReadByName::kUnsupported;
  }
  if (n < 0 && (errno == ENOENT || errno == ENOTDIR)) return ReadByName::kGone;
  // Errors other than those above, ENODATA among them, fall through with n negative and read as
  // the default byte.
  attr = AttributesOf(buf, static_cast<ssize_t>(n), st);
  return ReadByName::kRead;
}

int WriteDosAttributes(AttributeObject object, const struct stat& st, uint8_t attr) {
  if (!object.pathOnly) return WriteDosAttributesFd(object.fd, st, attr);
  const std::string path = DescriptorPath(object.fd);
  const char* p = path.c_str();
  // The lambdas hold a pointer into path, which lives until StoreAttributes has returned.
  const XattrTarget t{
      [p](const std::string& v) { return ::setxattr(p, kDosAttribXattr, v.data(), v.size(), 0); },
      [p] { return ::removexattr(p, kDosAttribXattr); }, [p](mode_t m) { return ::chmod(p, m); }};
  return StoreAttributes(t, st, attr);
}

int WriteDosAttributesFd(int fd, const struct stat& st, uint8_t attr) {
  const XattrTarget t{[fd](const std::string& v) {
                        return ::fsetxattr(fd, kDosAttribXattr, v.data(), v.size(), 0);
                      },
                      [fd] { return ::fremovexattr(fd, kDosAttribXattr); },
                      [fd](mode_t m) { return ::fchmod(fd, m); }};
  return StoreAttributes(t, st, attr);
}

}  // namespace ravex::platform::host
