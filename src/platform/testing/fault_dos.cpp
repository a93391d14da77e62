/*
 * Wraps another Dos and passes each file service through Intercept before handing it on, so a test
 * can make chosen calls fail, raise a critical error through the installed handler, cut a write
 * short, report a full disk or end the process at a chosen call. Intercept does the counting and
 * all faults except the write-specific ones, which Write applies after it. Fail and Critical fill
 * the same per-operation Rule, so both can be armed on one operation. Faults fire in a fixed
 * order: the stop points first, then FailCall, then the Fail rule, then the critical error.
 */
#include "platform/testing/fault_dos.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace ravex::platform::testing {

FaultDos::FaultDos(std::unique_ptr<Dos> inner) : inner_(std::move(inner)) {}

// Leaves the critical-error fields of the same Rule alone, so a Fail and a Critical on one
// operation combine.
void FaultDos::Fail(DosOp op, uint16_t error, int after, int count) {
  Rule& r = rules_[static_cast<int>(op)];
  r.error = error;
  r.after = after;
  r.count = count;
}

void FaultDos::Critical(DosOp op, uint8_t code, uint8_t drive, uint8_t flags, int attempts) {
  Rule& r = rules_[static_cast<int>(op)];
  r.critCode = code;
  r.critDrive = drive;
  r.critFlags = flags;
  r.critAttempts = attempts;
}

void FaultDos::ShortWrite(uint32_t limit, int after) {
  shortWriteLimit_ = limit;
  shortWriteAfter_ = after;
}

void FaultDos::StopDeadAt(int n) {
  // Relative to calls already seen: with diskCalls_ at 5 and n = 2, the limit is 7, so the second
  // counted call from now ends the process.
  stopDeadAt_ = n > 0 ? diskCalls_ + n : 0;
}

// Call counters are kept, so the call numbers given to FailCall and FullDiskAtCall keep counting
// on from before the Clear.
void FaultDos::Clear() {
  rules_ = {};
  stopDeadAt_ = 0;
  failAt_ = 0;
  fullDiskAt_ = 0;
  shortWriteAfter_ = -1;
  shortWriteLimit_ = 0;
}

uint16_t FaultDos::Intercept(DosOp op) {
  ++calls_[static_cast<int>(op)];
  // This check comes before all the others, so the process ends before the call does anything;
  // total_ is at least 1 here, so a stopAt_ of 0 never fires.
  if (++total_ == stopAt_) ::_exit(stopStatus_);
  switch (op) {
    case DosOp::kOpen:
    case DosOp::kCreate:
    case DosOp::kWrite:
    case DosOp::kClose:
    case DosOp::kCommit:
    case DosOp::kDelete:
    case DosOp::kRename:
    case DosOp::kSetAttributes:
    case DosOp::kSetFileTime:
      if (++diskCalls_ == stopDeadAt_) std::_Exit(kStoppedDead);
      break;
    default:
      break;
  }
  // An injected call failure takes precedence over the per-operation rule, whose after and count
  // are then not used up.
  if (total_ == failAt_) return failError_;
  Rule& r = rules_[static_cast<int>(op)];
  // With after 2 and count 1, the first two calls only count down and go on to the real service,
  // and the third fails.
  if (r.count > 0) {
    if (r.after > 0) {
      --r.after;
    } else {
      --r.count;
      return r.error;
    }
  }
  // Each attempt asks the handler, as DOS does; Retry makes the next attempt.
  while (r.critAttempts > 0) {
    --r.critAttempts;
    const CriticalErrorHandler& handler = GetCriticalErrorHandler();
    // With no handler installed, the critical error ends as Fail.
    const CriticalAnswer answer =
        handler ? handler(r.critCode, r.critFlags, r.critDrive) : CriticalAnswer::kFail;
    if (answer == CriticalAnswer::kRetry) continue;
    if (answer == CriticalAnswer::kIgnore) return kErrGeneralFailure;
    return kErrFail;
  }
  // A Retry on the last attempt lets the call through to the real service.
  return kErrNone;
}

void FaultDos::SetCriticalErrorHandler(CriticalErrorHandler h) {
  // Installs the handler on the base as well, since Intercept reads it back through
  // GetCriticalErrorHandler.
  inner_->SetCriticalErrorHandler(h);
  Dos::SetCriticalErrorHandler(std::move(h));
}

// These pass-through queries skip Intercept, so they are neither counted nor ever faulted.
DosVersion FaultDos::Version() {
  return inner_->Version();
}
uint8_t FaultDos::BootDrive() {
  return inner_->BootDrive();
}
uint8_t FaultDos::CurrentDrive() {
  return inner_->CurrentDrive();
}
bool FaultDos::BreakChecking() {
  return inner_->BreakChecking();
}
void FaultDos::SetBreakChecking(bool on) {
  inner_->SetBreakChecking(on);
}

uint16_t FaultDos::Open(std::string_view path, uint8_t mode, int16_t& handle) {
  if (const uint16_t e = Intercept(DosOp::kOpen)) return e;
  return inner_->Open(path, mode, handle);
}

uint16_t FaultDos::Create(std::string_view path, uint8_t attr, int16_t& handle) {
  if (const uint16_t e = Intercept(DosOp::kCreate)) return e;
  return inner_->Create(path, attr, handle);
}

uint16_t FaultDos::CreateNew(std::string_view path, uint8_t attr, int16_t& handle) {
  if (const uint16_t e = Intercept(DosOp::kCreate)) return e;
  return inner_->CreateNew(path, attr, handle);
}

uint16_t FaultDos::Read(int16_t handle, void* buffer, uint32_t count, uint32_t& done) {
  // Cleared first so that a failed read reports zero bytes done.
  done = 0;
  if (const uint16_t e = Intercept(DosOp::kRead)) return e;
  return inner_->Read(handle, buffer, count, done);
}

uint16_t FaultDos::Write(int16_t handle, const void* buffer, uint32_t count, uint32_t& done) {
  done = 0;
  if (const uint16_t e = Intercept(DosOp::kWrite)) return e;
  // A zero-length write at that call is not treated as a full disk and goes on to the backend.
  if (total_ == fullDiskAt_ && count > 0) return kErrNone;
  // Counts only writes that got past the faults above: after 1 and limit 100 leave the next write
  // whole and cut the one after from 512 bytes to 100, then disarm.
  if (shortWriteAfter_ >= 0) {
    if (shortWriteAfter_ > 0) {
      --shortWriteAfter_;
    } else {
      shortWriteAfter_ = -1;
      // Cut to nothing, the write must not reach the backend as a zero-length
      // write: that would truncate the file instead.
      if (count > 0) count = std::min(count, shortWriteLimit_);
      if (count == 0) return kErrNone;
    }
  }
  return inner_->Write(handle, buffer, count, done);
}

uint16_t FaultDos::Seek(int16_t handle, int32_t offset, uint8_t origin, uint32_t& position) {
  if (const uint16_t e = Intercept(DosOp::kSeek)) return e;
  return inner_->Seek(handle, offset, origin, position);
}

uint16_t FaultDos::Close(int16_t handle) {
  if (const uint16_t e = Intercept(DosOp::kClose)) return e;
  return inner_->Close(handle);
}

uint16_t FaultDos::Commit(int16_t handle) {
  if (const uint16_t e = Intercept(DosOp::kCommit)) return e;
  return inner_->Commit(handle);
}

uint16_t FaultDos::Delete(std::string_view path) {
  if (const uint16_t e = Intercept(DosOp::kDelete)) return e;
  return inner_->Delete(path);
}

uint16_t FaultDos::Rename(std::string_view from, std::string_view to) {
  if (const uint16_t e = Intercept(DosOp::kRename)) return e;
  return inner_->Rename(from, to);
}

uint16_t FaultDos::GetAttributes(std::string_view path, uint8_t& attr) {
  if (const uint16_t e = Intercept(DosOp::kGetAttributes)) return e;
  return inner_->GetAttributes(path, attr);
}

uint16_t FaultDos::SetAttributes(std::string_view path, uint8_t attr) {
  if (const uint16_t e = Intercept(DosOp::kSetAttributes)) return e;
  return inner_->SetAttributes(path, attr);
}

uint16_t FaultDos::GetFileTime(int16_t handle, uint16_t& time, uint16_t& date) {
  if (const uint16_t e = Intercept(DosOp::kGetFileTime)) return e;
  return inner_->GetFileTime(handle, time, date);
}

uint16_t FaultDos::SetFileTime(int16_t handle, uint16_t time, uint16_t date) {
  if (const uint16_t e = Intercept(DosOp::kSetFileTime)) return e;
  return inner_->SetFileTime(handle, time, date);
}

uint16_t FaultDos::FindFirst(std::string_view pattern, uint8_t attrMask, FindState& state,
                             FindData& found) {
  if (const uint16_t e = Intercept(DosOp::kFindFirst)) {
    // A failed FindFirst leaves no search state behind for a later FindNext.
    state.impl.reset();
    return e;
  }
  return inner_->FindFirst(pattern, attrMask, state, found);
}

uint16_t FaultDos::FindNext(FindState& state, FindData& found) {
  if (const uint16_t e = Intercept(DosOp::kFindNext)) return e;
  return inner_->FindNext(state, found);
}

uint16_t FaultDos::GetFreeSpace(uint8_t drive, FreeSpace& out) {
  if (const uint16_t e = Intercept(DosOp::kFreeSpace)) {
    // Zeroed so a faulted call reports no free space rather than stale figures.
    out = FreeSpace{};
    return e;
  }
  return inner_->GetFreeSpace(drive, out);
}

uint16_t FaultDos::GetExtFreeSpace(std::string_view root, ExtFreeSpace& out) {
  if (const uint16_t e = Intercept(DosOp::kFreeSpace)) {
    out = ExtFreeSpace{};
    return e;
  }
  return inner_->GetExtFreeSpace(root, out);
}

uint16_t FaultDos::AbsoluteRead(uint8_t drive, uint32_t sector, std::array<uint8_t, 512>& data) {
  if (const uint16_t e = Intercept(DosOp::kAbsoluteRead)) return e;
  return inner_->AbsoluteRead(drive, sector, data);
}

uint16_t FaultDos::AbsoluteWrite(uint8_t drive, uint32_t sector,
                                 const std::array<uint8_t, 512>& data) {
  if (const uint16_t e = Intercept(DosOp::kAbsoluteWrite)) return e;
  return inner_->AbsoluteWrite(drive, sector, data);
}

FarPtr FaultDos::ListOfLists() {
  return inner_->ListOfLists();
}
std::optional<FarPtr> FaultDos::UpcaseTable() {
  return inner_->UpcaseTable();
}
uint8_t FaultDos::DesqviewProbe() {
  return inner_->DesqviewProbe();
}

}  // namespace ravex::platform::testing
