/*
 * Whole-file operations built on a Dos handle. Reads find a file's length by seeking to its end
 * and then read in 32 KiB chunks, keeping what arrives even if the file shrinks meanwhile.
 * WriteNewFile deletes any old file of the name, creates it, streams the producer's pieces through
 * a sink that stops at the first error, commits and then closes. ReplaceFile carries special
 * attributes over to the new file before it deletes the old one and renames. FileExists and
 * DeleteIfExists treat "not found" as success, and DescribeError turns codes into text.
 */
#include "checker/dos_file.h"

#include <algorithm>
#include <vector>

namespace ravex::checker {

namespace {

using platform::Dos;

constexpr uint32_t kChunk = 32768;
// These are the attributes a replaced file keeps.
constexpr uint8_t kSpecialAttributes =
    platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem;

uint16_t FileLength(Dos& dos, int16_t handle, uint32_t& length) {
  uint32_t ignored = 0;
  // The seek to the end yields the length, and the seek back to 0 makes reading start at the
  // beginning; the position it returns is not needed.
  if (const uint16_t rc = dos.Seek(handle, 0, platform::kSeekEnd, length)) return rc;
  return dos.Seek(handle, 0, platform::kSeekSet, ignored);
}

uint16_t ReadOpen(Dos& dos, int16_t handle, uint32_t limit, Bytes& out) {
  uint32_t length = 0;
  if (const uint16_t rc = FileLength(dos, handle, length)) return rc;
  // Checked before anything is allocated, so an oversized file costs no memory and leaves out
  // empty.
  if (length > limit) return kErrTooLarge;
  out.assign(length, 0);
  uint32_t filled = 0;
  while (filled < length) {
    uint32_t done = 0;
    // Example: a length of 70000 is read as 32768, 32768 and 4464 bytes.
    const uint32_t want = std::min(kChunk, length - filled);
    if (const uint16_t rc = dos.Read(handle, out.data() + filled, want, done)) return rc;
    if (done == 0) break;  // the file shrank under us: keep what is there
    filled += done;
  }
  // Trims the buffer to what was actually read when the loop stopped early.
  out.resize(filled);
  return platform::kErrNone;
}

uint16_t WriteOpen(Dos& dos, int16_t handle, const uint8_t* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    // The cast cannot lose bits, because the value is at most kChunk.
    const uint32_t want = static_cast<uint32_t>(std::min<std::size_t>(kChunk, size - written));
    uint32_t done = 0;
    if (const uint16_t rc = dos.Write(handle, data + written, want, done)) return rc;
    // A write that returns fewer bytes than asked, without an error, is taken to mean the disk is
    // full.
    if (done != want) return kErrDiskFull;
    written += done;
  }
  return platform::kErrNone;
}

}  // namespace

uint16_t ReadWholeFile(Dos& dos, std::string_view path, uint32_t limit, Bytes& out) {
  out.clear();
  int16_t handle = -1;
  const uint8_t mode = platform::kAccessRead | platform::kShareDenyNone;
  if (const uint16_t rc = dos.Open(path, mode, handle)) return rc;
  const uint16_t rc = ReadOpen(dos, handle, limit, out);
  // The handle is closed whatever the read returned; the close's own code is dropped in favour of
  // the read's.
  dos.Close(handle);
  return rc;
}

uint16_t WriteNewFile(Dos& dos, std::string_view path, const Bytes& bytes) {
  return WriteNewFile(dos, path,
                      [&bytes](const ByteSink& sink) { sink(bytes.data(), bytes.size()); });
}

uint16_t WriteNewFile(Dos& dos, std::string_view path,
                      const std::function<void(const ByteSink&)>& produce) {
  // A leftover of the name, even a read-only one, is removed before Create.
  if (const uint16_t rc = DeleteIfExists(dos, path)) return rc;
  int16_t handle = -1;
  if (const uint16_t rc = dos.Create(path, platform::kAttrArchive, handle)) return rc;
  uint16_t rc = platform::kErrNone;
  // The sink keeps the first error and writes nothing after it; returning false lets produce stop
  // early.
  produce([&](const uint8_t* data, std::size_t size) {
    if (rc == platform::kErrNone) rc = WriteOpen(dos, handle, data, size);
    return rc == platform::kErrNone;
  });
  // Commit happens only when every write succeeded, and the close always happens; a write or
  // commit error takes precedence over the close's.
  if (rc == platform::kErrNone) rc = dos.Commit(handle);
  const uint16_t closed = dos.Close(handle);
  return rc ? rc : closed;
}

uint16_t ReplaceFile(Dos& dos, std::string_view from, std::string_view path) {
  uint8_t old = 0;
  const uint16_t got = dos.GetAttributes(path, old);
  // A missing target is normal when the file is written for the first time.
  if (got && got != platform::kErrFileNotFound) return got;
  if (got == platform::kErrNone && (old & kSpecialAttributes)) {
    // Example: an old file that is hidden and read-only makes `from` hidden, read-only and
    // archive.
    const uint8_t kept = (old & kSpecialAttributes) | platform::kAttrArchive;
    if (const uint16_t rc = dos.SetAttributes(from, kept)) return rc;
  }
  if (const uint16_t rc = DeleteIfExists(dos, path)) return rc;
  return dos.Rename(from, path);
}

bool FileExists(Dos& dos, std::string_view path, uint16_t& rc) {
  uint8_t attr = 0;
  rc = dos.GetAttributes(path, attr);
  // Both kinds of "not found" mean the file is absent, and rc is cleared; any other error returns
  // false with rc set.
  if (rc == platform::kErrFileNotFound || rc == platform::kErrPathNotFound) {
    rc = platform::kErrNone;
    return false;
  }
  return rc == platform::kErrNone;
}

uint16_t DeleteIfExists(Dos& dos, std::string_view path) {
  uint8_t attr = 0;
  const uint16_t rc = dos.GetAttributes(path, attr);
  if (rc == platform::kErrFileNotFound || rc == platform::kErrPathNotFound)
    return platform::kErrNone;
  if (rc) return rc;
  // Read-only is cleared first because DOS refuses to delete a read-only file.
  if (attr & platform::kAttrReadOnly) {
    if (const uint16_t set = dos.SetAttributes(path, attr & ~platform::kAttrReadOnly)) return set;
  }
  return dos.Delete(path);
}

std::string DescribeError(uint16_t code) {
  switch (code) {
    case platform::kErrFileNotFound:
      return "file not found";
    case platform::kErrPathNotFound:
      return "path not found";
    case platform::kErrTooManyOpenFiles:
      return "too many open files";
    case platform::kErrAccessDenied:
      return "access denied";
    case platform::kErrInvalidDrive:
      return "drive not mounted";
    case platform::kErrWriteProtect:
      return "drive is write-protected";
    case platform::kErrNotReady:
      return "drive not ready";
    case platform::kErrWriteFault:
      return "write fault";
    case platform::kErrReadFault:
      return "read fault";
    case platform::kErrSharingViolation:
    case platform::kErrLockViolation:
      return "file in use by another program";
    case platform::kErrFail:
      return "disk error";
    case kErrTooLarge:
      return "file too large";
    case kErrDiskFull:
      return "disk full";
    // Codes without a message of their own are shown by number.
    default:
      return "DOS error " + std::to_string(code);
  }
}

}  // namespace ravex::checker
