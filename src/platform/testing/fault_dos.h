// Fault injection in front of any Dos: a chosen service fails on demand, or
// raises a critical error through the installed handler exactly as DOS would
// (Retry repeats the attempt, Fail makes the call fail).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/dos.h"

namespace ravex::platform::testing {

enum class DosOp {
  kOpen,
  kCreate,
  kRead,
  kWrite,
  kSeek,
  kClose,
  kCommit,
  kDelete,
  kRename,
  kGetAttributes,
  kSetAttributes,
  kGetFileTime,
  kSetFileTime,
  kFindFirst,
  kFindNext,
  kFreeSpace,
  kAbsoluteRead,
  kAbsoluteWrite,
  kCount
};

class FaultDos : public Dos {
 public:
  explicit FaultDos(std::unique_ptr<Dos> inner);

  // After `after` further calls of op succeed normally, the next `count`
  // calls fail with error (and do nothing).
  void Fail(DosOp op, uint16_t error, int after = 0, int count = 1);
  // The next `attempts` attempts of op meet critical error `code` on drive
  // (0 = A:) with the given INT 24h flags; each attempt asks the handler.
  void Critical(DosOp op, uint8_t code, uint8_t drive, uint8_t flags, int attempts = 1);
  // The next write of op kWrite writes at most `limit` bytes (a full disk).
  void ShortWrite(uint32_t limit, int after = 0);
  // The process ends at once (std::_Exit with kStoppedDead, nothing closed
  // or flushed), as a kill would end it, when the n-th call from now of an
  // operation that can change the disk (open, create, write, close, commit,
  // delete, rename, set attributes, set time) begins; 0 never.
  void StopDeadAt(int n);  // the overload below counts every call instead
  static constexpr int kStoppedDead = 137;
  // Calls of those operations seen so far.
  int DiskCalls() const { return diskCalls_; }
  // The call-th call counted by TotalCalls fails with error and does nothing.
  void FailCall(int call, uint16_t error) {
    failAt_ = call;
    failError_ = error;
  }
  // When the call-th call counted by TotalCalls writes bytes, the disk is full:
  // nothing is written and the call says so by the count.
  void FullDiskAtCall(int call) { fullDiskAt_ = call; }
  // Removes every pending fault.
  void Clear();
  // Calls of op seen so far.
  int Calls(DosOp op) const { return calls_[static_cast<int>(op)]; }
  // Calls of every file service seen so far (the services that faults can
  // be put on).
  int TotalCalls() const { return total_; }
  // Stops the program dead before the call-th file service call counted by
  // TotalCalls (1 is the first): the process ends at once with
  // _exit(status), leaving every file as that call found it, as a power
  // failure or a SIGKILL would.  Only for a program run in a process of its own.
  void StopDeadAt(int call, int status) {
    stopAt_ = call;
    stopStatus_ = status;
  }

  DosVersion Version() override;
  uint8_t BootDrive() override;
  uint8_t CurrentDrive() override;
  bool BreakChecking() override;
  void SetBreakChecking(bool on) override;
  uint16_t Open(std::string_view path, uint8_t mode, int16_t& handle) override;
  uint16_t Create(std::string_view path, uint8_t attr, int16_t& handle) override;
  // Counted and failed as kCreate: both make files.
  uint16_t CreateNew(std::string_view path, uint8_t attr, int16_t& handle) override;
  uint16_t Read(int16_t handle, void* buffer, uint32_t count, uint32_t& done) override;
  uint16_t Write(int16_t handle, const void* buffer, uint32_t count, uint32_t& done) override;
  uint16_t Seek(int16_t handle, int32_t offset, uint8_t origin, uint32_t& position) override;
  uint16_t Close(int16_t handle) override;
  uint16_t Commit(int16_t handle) override;
  uint16_t Delete(std::string_view path) override;
  uint16_t Rename(std::string_view from, std::string_view to) override;
  uint16_t GetAttributes(std::string_view path, uint8_t& attr) override;
  uint16_t SetAttributes(std::string_view path, uint8_t attr) override;
  uint16_t GetFileTime(int16_t handle, uint16_t& time, uint16_t& date) override;
  uint16_t SetFileTime(int16_t handle, uint16_t time, uint16_t date) override;
  uint16_t FindFirst(std::string_view pattern, uint8_t attrMask, FindState& state,
                     FindData& found) override;
  uint16_t FindNext(FindState& state, FindData& found) override;
  uint16_t GetFreeSpace(uint8_t drive, FreeSpace& out) override;
  uint16_t GetExtFreeSpace(std::string_view root, ExtFreeSpace& out) override;
  uint16_t AbsoluteRead(uint8_t drive, uint32_t sector, std::array<uint8_t, 512>& data) override;
  uint16_t AbsoluteWrite(uint8_t drive, uint32_t sector,
                         const std::array<uint8_t, 512>& data) override;
  FarPtr ListOfLists() override;
  std::optional<FarPtr> UpcaseTable() override;
  uint8_t DesqviewProbe() override;
  void SetCriticalErrorHandler(CriticalErrorHandler h) override;

  Dos& inner() { return *inner_; }

 private:
  struct Rule {
    uint16_t error = 0;
    int after = 0;
    int count = 0;
    uint8_t critCode = 0, critDrive = 0, critFlags = 0;
    int critAttempts = 0;
  };
  // Returns 0 to go on with the real call, or the error to report.
  uint16_t Intercept(DosOp op);

  std::unique_ptr<Dos> inner_;
  std::array<Rule, static_cast<int>(DosOp::kCount)> rules_{};
  std::array<int, static_cast<int>(DosOp::kCount)> calls_{};
  int diskCalls_ = 0;
  int stopDeadAt_ = 0;
  int total_ = 0;
  int stopAt_ = 0;
  int stopStatus_ = 0;
  int failAt_ = 0;
  uint16_t failError_ = 0;
  int fullDiskAt_ = 0;
  int shortWriteAfter_ = -1;
  uint32_t shortWriteLimit_ = 0;
};

}  // namespace ravex::platform::testing
