/*
 * Thin wrappers over the DOS calls reached through rt.dos(). Most of them return 0 on success and
 * 1 on failure, showing a message through Fail first; a few fail quietly or return -1. Opening for
 * update or modify first replaces the attributes with archive only, then opens read-write with all
 * sharing denied. A failed open or create resets the handle to kNoHandle, so a later CloseFile on
 * it does nothing.
 */
#include "support/file_ops.h"

#include "platform/dos.h"

namespace ravex::support {

namespace {

using platform::kErrNone;

// Shows the message and gives the caller the 1 to pass on.
int16_t Fail(Runtime& rt, int16_t message) {
  rt.ShowMessage(message);
  return 1;
}

// The attribute step of OpenForUpdate and OpenForModify: archive only, so a
// read-only, hidden or system file can be opened for writing.
bool MakeArchiveOnly(Runtime& rt, std::string_view path) {
  return rt.dos().SetAttributes(path, platform::kAttrArchive) == kErrNone;
}

bool OpenExclusive(Runtime& rt, std::string_view path, int16_t& handle) {
  const uint8_t mode = platform::kAccessReadWrite | platform::kShareDenyAll;
  if (rt.dos().Open(path, mode, handle) == kErrNone) return true;
  handle = kNoHandle;
  return false;
}

// A short read counts as failure. A message of 0 makes the failure quiet.
int16_t TransferExact(Runtime& rt, int16_t handle, void* buffer, uint32_t n, int16_t message) {
  uint32_t done = 0;
  if (rt.dos().Read(handle, buffer, n, done) == kErrNone && done == n) return 0;
  return message ? Fail(rt, message) : 1;
}

// When the attributes cannot be read, clearing a bit counts as done, while setting one fails with
// its message. All other bits are kept.
int16_t ChangeAttributeBit(Runtime& rt, std::string_view path, uint8_t bit, bool set,
                           int16_t message) {
  const int16_t attr = GetAttributes(rt, path);
  if (attr < 0) return set ? Fail(rt, message) : 0;
  const auto old = static_cast<uint8_t>(attr);
  const auto now = static_cast<uint8_t>(set ? (old | bit) : (old & ~bit));
  if (rt.dos().SetAttributes(path, now) != kErrNone) return Fail(rt, message);
  return 0;
}

// Returns -1 when the attributes cannot be read, otherwise 1 or 0.
int16_t TestAttributeBit(Runtime& rt, std::string_view path, uint8_t bit) {
  const int16_t attr = GetAttributes(rt, path);
  if (attr < 0) return -1;
  return (attr & bit) ? 1 : 0;
}

}  // namespace

int16_t OpenForRead(Runtime& rt, std::string_view path, int16_t& handle) {
  const uint8_t mode = platform::kAccessRead | platform::kShareDenyNone;
  if (rt.dos().Open(path, mode, handle) == kErrNone) return 0;
  handle = kNoHandle;
  return 1;
}

// Fails silently. OpenForModify differs only in showing a message when the open itself fails.
int16_t OpenForUpdate(Runtime& rt, std::string_view path, int16_t& handle) {
  if (!MakeArchiveOnly(rt, path)) return 1;
  return OpenExclusive(rt, path, handle) ? 0 : 1;
}

int16_t OpenForModify(Runtime& rt, std::string_view path, int16_t& handle) {
  if (!MakeArchiveOnly(rt, path)) return 1;
  return OpenExclusive(rt, path, handle) ? 0 : Fail(rt, kMsgOpenForModify);
}

int16_t CreateForWrite(Runtime& rt, std::string_view path, int16_t& handle) {
  // The probe sees normal and read-only files only, so a hidden or system
  // file keeps its read-only bit and the create below fails on it.
  platform::FindState state;
  platform::FindData found;
  if (rt.dos().FindFirst(path, platform::kAttrReadOnly, state, found) == kErrNone) {
    ClearReadOnly(rt, path);
  }
  if (rt.dos().Create(path, platform::kAttrArchive, handle) == kErrNone) return 0;
  handle = kNoHandle;
  return Fail(rt, kMsgOpenForWrite);
}

// An existing file gives kAlreadyThere without a message, and the handle is left at kNoHandle.
int16_t CreateNewForWrite(Runtime& rt, std::string_view path, int16_t& handle) {
  const uint16_t rc = rt.dos().CreateNew(path, platform::kAttrArchive, handle);
  if (rc == kErrNone) return 0;
  handle = kNoHandle;
  if (rc == platform::kErrFileExists) return kAlreadyThere;
  return Fail(rt, kMsgOpenForWrite);
}

// Close's own result is ignored, and the handle is always reset.
int16_t CloseFile(Runtime& rt, int16_t& handle) {
  if (handle != kNoHandle) rt.dos().Close(handle);
  handle = kNoHandle;
  return 0;
}

int16_t CommitFile(Runtime& rt, int16_t handle) {
  if (rt.dos().Commit(handle) == kErrNone) return 0;
  return Fail(rt, kMsgWrite);
}

// The current position is saved and sought back to, so the caller's position is unchanged. length
// stays -1 on failure.
int16_t GetFileLength(Runtime& rt, int16_t handle, int32_t& length) {
  length = -1;
  uint32_t saved = 0;
  uint32_t end = 0;
  uint32_t back = 0;
  auto& dos = rt.dos();
  if (dos.Seek(handle, 0, platform::kSeekCurrent, saved) != kErrNone ||
      dos.Seek(handle, 0, platform::kSeekEnd, end) != kErrNone ||
      dos.Seek(handle, static_cast<int32_t>(saved), platform::kSeekSet, back) != kErrNone) {
    return Fail(rt, kMsgFileLength);
  }
  length = static_cast<int32_t>(end);
  return 0;
}

int16_t GetFileStamp(Runtime& rt, int16_t handle, FileStamp& stamp) {
  if (rt.dos().GetFileTime(handle, stamp.time, stamp.date) == kErrNone) return 0;
  return Fail(rt, kMsgGetStamp);
}

int16_t SetFileStamp(Runtime& rt, int16_t handle, const FileStamp& stamp) {
  if (rt.dos().SetFileTime(handle, stamp.time, stamp.date) == kErrNone) return 0;
  return Fail(rt, kMsgSetStamp);
}

int16_t ReadExact(Runtime& rt, int16_t handle, void* buffer, uint32_t n) {
  return TransferExact(rt, handle, buffer, n, kMsgRead);
}

int16_t ReadExactQuiet(Runtime& rt, int16_t handle, void* buffer, uint32_t n) {
  return TransferExact(rt, handle, buffer, n, 0);
}

int16_t WriteExact(Runtime& rt, int16_t handle, const void* buffer, uint32_t n) {
  uint32_t done = 0;
  if (rt.dos().Write(handle, buffer, n, done) == kErrNone && done == n) return 0;
  return Fail(rt, kMsgWrite);
}

// The seek succeeds only when it lands exactly on the position asked for.
int16_t SeekTo(Runtime& rt, int16_t handle, uint32_t position) {
  uint32_t now = 0;
  const auto offset = static_cast<int32_t>(position);
  if (rt.dos().Seek(handle, offset, platform::kSeekSet, now) == kErrNone && now == position) {
    return 0;
  }
  return Fail(rt, kMsgSeek);
}

int16_t RemoveFile(Runtime& rt, std::string_view path) {
  if (rt.dos().Delete(path) == kErrNone) return 0;
  return Fail(rt, kMsgDelete);
}

// Returns -1 on failure, otherwise 0 to 255, so a signed 16-bit value holds both.
int16_t GetAttributes(Runtime& rt, std::string_view path) {
  uint8_t attr = 0;
  if (rt.dos().GetAttributes(path, attr) != kErrNone) return -1;
  return attr;
}

// Quiet: no message is shown on failure.
int16_t SetAttributes(Runtime& rt, std::string_view path, uint8_t attr) {
  return rt.dos().SetAttributes(path, attr) == kErrNone ? 0 : 1;
}

int16_t IsHidden(Runtime& rt, std::string_view path) {
  return TestAttributeBit(rt, path, platform::kAttrHidden);
}

int16_t IsReadOnly(Runtime& rt, std::string_view path) {
  return TestAttributeBit(rt, path, platform::kAttrReadOnly);
}

int16_t SetHidden(Runtime& rt, std::string_view path) {
  return ChangeAttributeBit(rt, path, platform::kAttrHidden, true, kMsgSetHidden);
}

int16_t ClearHidden(Runtime& rt, std::string_view path) {
  return ChangeAttributeBit(rt, path, platform::kAttrHidden, false, kMsgClearHidden);
}

int16_t SetReadOnly(Runtime& rt, std::string_view path) {
  return ChangeAttributeBit(rt, path, platform::kAttrReadOnly, true, kMsgSetReadOnly);
}

int16_t ClearReadOnly(Runtime& rt, std::string_view path) {
  return ChangeAttributeBit(rt, path, platform::kAttrReadOnly, false, kMsgClearReadOnly);
}

}  // namespace ravex::support
