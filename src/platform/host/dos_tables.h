// The DOS structures the program reads by offset, placed in free low memory
// of the emulated machine (below the first program segment, above the BIOS
// data area at 0040h):
//
//   0100:0000  list of lists (function 52h), 256 bytes reserved
//   0110:0000  current-directory structures, 26 entries (88 or 81 bytes each)
//   0200:0000  file-name upper-case table (function 6504h): word count 128,
//              then the upper-case form of each byte 80h..FFh
//
// The upper-case table is live: the name handling of the drives reads it
// from memory on every use, so a program that neutralises it really changes
// how names are matched, as on DOS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/memory.h"

namespace ravex::platform::host {

inline constexpr FarPtr kListOfListsAddress{0x0100, 0x0000};
inline constexpr FarPtr kCurrentDirsAddress{0x0110, 0x0000};
inline constexpr FarPtr kUpcaseTableAddress{0x0200, 0x0000};

inline constexpr uint8_t kLastDrive = 26;  // Z:
inline constexpr uint16_t kCdsFlagPhysical = 0x4000;
inline constexpr uint16_t kCdsFlagsOffset = 0x43;
inline constexpr uint16_t kCdsRootLengthOffset = 0x4F;

// CDS entry length of this DOS version: 88 bytes from 4.0 on, 81 before.
uint16_t CdsEntrySize(DosVersion version);

// Writes the list of lists and the current-directory structures; bit n of
// mountedDrives (0 = A:) marks a drive as in use.
void FillDriveTables(Memory& memory, DosVersion version, uint32_t mountedDrives);

// Writes the CP866 upper-case table of code page 866.
void FillUpcaseTable(Memory& memory);

// Upper-cases file names the way DOS does: a..z by rule, bytes 80h..FFh
// through the table in memory (left alone past the table's count).
class NameUpcaser {
 public:
  explicit NameUpcaser(const Memory& memory) : memory_(memory) {}
  uint8_t Upcase(uint8_t c) const;
  std::string Upcase(std::string_view name) const;
  // True when the table still maps the bytes as it did when Snapshot was
  // last taken; cached upper-case keys are only valid while it does.
  bool SameAs(const std::string& snapshot) const { return snapshot == Snapshot(); }
  std::string Snapshot() const;

 private:
  const Memory& memory_;
};

}  // namespace ravex::platform::host
