// The DOS services the program uses (INT 21h file handles and friends,
// INT 25h/26h for the boot sector of A:, INT 24h critical errors), as one
// narrow interface.  Paths are CP866 byte strings such as "C:\DIR\NAME.EXT".
// Every call returns a DOS error code: 0 for success, otherwise the code DOS
// would put in AX with the carry flag set.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/memory.h"

namespace ravex::platform {

// DOS error codes (the subset this machine reports).
enum DosError : uint16_t {
  kErrNone = 0x00,
  kErrInvalidFunction = 0x01,
  kErrFileNotFound = 0x02,
  kErrPathNotFound = 0x03,
  kErrTooManyOpenFiles = 0x04,
  kErrAccessDenied = 0x05,
  kErrInvalidHandle = 0x06,
  kErrInvalidAccess = 0x0C,
  kErrInvalidDrive = 0x0F,
  kErrNotSameDevice = 0x11,
  kErrNoMoreFiles = 0x12,
  kErrWriteProtect = 0x13,
  kErrNotReady = 0x15,
  kErrWriteFault = 0x1D,
  kErrReadFault = 0x1E,
  kErrGeneralFailure = 0x1F,
  kErrSharingViolation = 0x20,
  kErrLockViolation = 0x21,
  kErrFileExists = 0x50,
  kErrFail = 0x53,  // the critical-error handler answered Fail
};

// Open mode byte of function 3Dh: access in bits 0-2, sharing in bits 4-6.
inline constexpr uint8_t kAccessRead = 0x00;
inline constexpr uint8_t kAccessWrite = 0x01;
inline constexpr uint8_t kAccessReadWrite = 0x02;
inline constexpr uint8_t kShareCompat = 0x00;
inline constexpr uint8_t kShareDenyAll = 0x10;
inline constexpr uint8_t kShareDenyWrite = 0x20;
inline constexpr uint8_t kShareDenyRead = 0x30;
inline constexpr uint8_t kShareDenyNone = 0x40;

// Attribute byte.
inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// Seek origins of function 42h.
inline constexpr uint8_t kSeekSet = 0;
inline constexpr uint8_t kSeekCurrent = 1;
inline constexpr uint8_t kSeekEnd = 2;

struct DosVersion {
  uint8_t major = 7;
  uint8_t minor = 10;
};

// One directory entry found by find first/next; the name is upper-cased CP866
// without a path, as DOS reports it.
struct FindData {
  uint8_t attr = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
  std::string name;
};

// What DOS keeps in the DTA between find first and find next.  Opaque to the
// program; the backend that filled it continues the search.
struct FindState {
  std::shared_ptr<void> impl;
};

// Function 36h.  sectorsPerCluster is FFFFh for an invalid drive.
struct FreeSpace {
  uint16_t sectorsPerCluster = 0xFFFF;
  uint16_t availableClusters = 0;
  uint16_t bytesPerSector = 0;
  uint16_t totalClusters = 0;
};

// Function 7303h (FAT32 extended free space structure).
struct ExtFreeSpace {
  uint32_t sectorsPerCluster = 0;
  uint32_t bytesPerSector = 0;
  uint32_t availableClusters = 0;
  uint32_t totalClusters = 0;
  uint32_t availableSectors = 0;
  uint32_t totalSectors = 0;
  uint32_t availableUnits = 0;
  uint32_t totalUnits = 0;
};

// INT 24h: what the handler tells DOS to do.
enum class CriticalAnswer : uint8_t { kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3 };

// INT 24h flags (AH as DOS passes it).
inline constexpr uint8_t kCritWrite = 0x01;  // the failing operation was a write
inline constexpr uint8_t kCritAllowFail = 0x08;
inline constexpr uint8_t kCritAllowRetry = 0x10;
inline constexpr uint8_t kCritAllowIgnore = 0x20;
inline constexpr uint8_t kCritNotDisk = 0x80;  // character device, not a disk

// Critical error codes (low byte of DI).
inline constexpr uint8_t kCritWriteProtect = 0;
inline constexpr uint8_t kCritNotReady = 2;
inline constexpr uint8_t kCritWriteFault = 10;
inline constexpr uint8_t kCritReadFault = 11;
inline constexpr uint8_t kCritGeneralFailure = 12;

// code, flags (AH), drive number (AL: 0 = A:).
using CriticalErrorHandler =
    std::function<CriticalAnswer(uint8_t code, uint8_t flags, uint8_t drive)>;

class Dos {
 public:
  virtual ~Dos() = default;

  // 30h, 3305h, 19h (0 = A:), 33h.
  virtual DosVersion Version() = 0;
  virtual uint8_t BootDrive() = 0;  // 1 = A:
  virtual uint8_t CurrentDrive() = 0;
  virtual bool BreakChecking() = 0;
  virtual void SetBreakChecking(bool on) = 0;

  // 3Dh, 3Ch, 3Fh, 40h (count 0 truncates at the position), 42h, 3Eh.
  virtual uint16_t Open(std::string_view path, uint8_t mode, int16_t& handle) = 0;
  virtual uint16_t Create(std::string_view path, uint8_t attr, int16_t& handle) = 0;
  // 5Bh: as Create, but an entry of the name, whatever it is, is left as it
  // is and the call fails with kErrFileExists.
  virtual uint16_t CreateNew(std::string_view path, uint8_t attr, int16_t& handle) = 0;
  virtual uint16_t Read(int16_t handle, void* buffer, uint32_t count, uint32_t& done) = 0;
  virtual uint16_t Write(int16_t handle, const void* buffer, uint32_t count, uint32_t& done) = 0;
  virtual uint16_t Seek(int16_t handle, int32_t offset, uint8_t origin, uint32_t& position) = 0;
  virtual uint16_t Close(int16_t handle) = 0;
  // 68h: what was written through the handle is put on the disk itself.
  virtual uint16_t Commit(int16_t handle) = 0;

  // 41h, 56h, 4300h, 4301h, 5700h, 5701h.
  virtual uint16_t Delete(std::string_view path) = 0;
  virtual uint16_t Rename(std::string_view from, std::string_view to) = 0;
  virtual uint16_t GetAttributes(std::string_view path, uint8_t& attr) = 0;
  virtual uint16_t SetAttributes(std::string_view path, uint8_t attr) = 0;
  virtual uint16_t GetFileTime(int16_t handle, uint16_t& time, uint16_t& date) = 0;
  virtual uint16_t SetFileTime(int16_t handle, uint16_t time, uint16_t date) = 0;

  // 4Eh, 4Fh: DOS wildcards in the last component, attribute mask as DOS
  // applies it (normal files always; hidden, system, directory on request).
  virtual uint16_t FindFirst(std::string_view pattern, uint8_t attrMask, FindState& state,
                             FindData& found) = 0;
  virtual uint16_t FindNext(FindState& state, FindData& found) = 0;

  // 36h (drive 0 = default, 1 = A:) and 7303h (root such as "C:\"; invalid
  // function before DOS 7.10).
  virtual uint16_t GetFreeSpace(uint8_t drive, FreeSpace& out) = 0;
  virtual uint16_t GetExtFreeSpace(std::string_view root, ExtFreeSpace& out) = 0;

  // INT 25h / 26h, drive 0 = A:; only sector 0 exists on this machine.
  virtual uint16_t AbsoluteRead(uint8_t drive, uint32_t sector, std::array<uint8_t, 512>& data) = 0;
  virtual uint16_t AbsoluteWrite(uint8_t drive, uint32_t sector,
                                 const std::array<uint8_t, 512>& data) = 0;

  // 52h: address of the list of lists in emulated memory.
  virtual FarPtr ListOfLists() = 0;
  // 6504h: address of the file-name upper-case table (a word count followed
  // by the entries for 80h..FFh), or nothing when DOS does not give it.
  virtual std::optional<FarPtr> UpcaseTable() = 0;
  // 2B01h with CX=4445h DX=5351h: AL as it comes back (FFh: no DESQview).
  virtual uint8_t DesqviewProbe() = 0;

  // INT 24h vector.  An empty handler makes every critical error fail.
  virtual void SetCriticalErrorHandler(CriticalErrorHandler h) { critical_ = std::move(h); }
  const CriticalErrorHandler& GetCriticalErrorHandler() const { return critical_; }

 protected:
  CriticalErrorHandler critical_;
};

}  // namespace ravex::platform
