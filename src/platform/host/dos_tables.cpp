/*
 * Builds DOS tables in emulated memory: the list of lists with its pointer to the
 * current-directory structure and its last-drive count, one such entry per drive, and an upcase
 * table for bytes 80h to FFh. NameUpcaser reads that table back from memory on every call, so a
 * program that rewrites it changes how names compare, and Snapshot gives a copy to detect such a
 * change.
 */
#include "platform/host/dos_tables.h"

namespace ravex::platform::host {

namespace {

constexpr uint16_t kLolCdsPointer = 0x16;
constexpr uint16_t kLolLastDrive = 0x21;
// DOS 3.0 keeps the same facts at other offsets.
constexpr uint16_t kLol30BlockDevices = 0x10;
constexpr uint16_t kLol30CdsPointer = 0x17;
constexpr uint16_t kLol30LastDrive = 0x1B;
// The whole area is zeroed before the fields are set, so every other field reads 0.
constexpr uint16_t kLolReserved = 0x100;

constexpr uint16_t kUpcaseCount = 128;

bool IsDos30(DosVersion v) {
  // Minor versions below 10 use the older offsets, so 3.10 and later take the newer layout.
  return v.major == 3 && v.minor < 10;
}

void ClearBlock(Memory& memory, uint32_t linear, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) memory.SetByte(linear + i, 0);
}

void FillCdsEntry(Memory& memory, uint32_t entry, uint16_t size, int drive, bool mounted) {
  ClearBlock(memory, entry, size);
  memory.SetByte(entry + 0, static_cast<uint8_t>('A' + drive));
  memory.SetByte(entry + 1, ':');
  memory.SetByte(entry + 2, '\\');
  memory.SetWord(entry + kCdsFlagsOffset, mounted ? kCdsFlagPhysical : 0);
  memory.SetWord(entry + kCdsRootLengthOffset, 2);
}

// The code page 866 pairs of the DOS country table: а..п, р..я and the four
// letters of the 0F0h row that have a capital.
uint8_t Cp866Upper(uint8_t c) {
  // Shifts each lower-case byte onto its capital: 0xA0 gives 0x80, 0xE0 gives 0x90, and 0xF1 gives
  // 0xF0, while an even byte in the 0F0h row stays as it is.
  if (c >= 0xA0 && c <= 0xAF) return static_cast<uint8_t>(c - 0x20);
  if (c >= 0xE0 && c <= 0xEF) return static_cast<uint8_t>(c - 0x50);
  if (c >= 0xF0 && c <= 0xF7 && (c & 1)) return static_cast<uint8_t>(c - 1);
  return c;
}

}  // namespace

uint16_t CdsEntrySize(DosVersion version) {
  // The entry size is also the stride FillDriveTables steps by, so it must match the version the
  // tables are built for.
  return version.major >= 4 ? 88 : 81;
}

void FillDriveTables(Memory& memory, DosVersion version, uint32_t mountedDrives) {
  const uint32_t lol = kListOfListsAddress.Linear();
  ClearBlock(memory, lol, kLolReserved);
  if (IsDos30(version)) {
    memory.SetByte(lol + kLol30BlockDevices, kLastDrive);
    memory.SetFar(lol + kLol30CdsPointer, kCurrentDirsAddress);
    memory.SetByte(lol + kLol30LastDrive, kLastDrive);
  } else {
    memory.SetFar(lol + kLolCdsPointer, kCurrentDirsAddress);
    memory.SetByte(lol + kLolLastDrive, kLastDrive);
  }
  const uint16_t size = CdsEntrySize(version);
  for (int d = 0; d < kLastDrive; ++d) {
    const uint32_t entry = kCurrentDirsAddress.Linear() + static_cast<uint32_t>(d) * size;
    // Bit d of mountedDrives is drive d, with A at bit 0: a mask of 0b101 marks A: and C: as
    // physical, and every other drive keeps flags 0.
    FillCdsEntry(memory, entry, size, d, (mountedDrives >> d) & 1u);
  }
}

void FillUpcaseTable(Memory& memory) {
  const uint32_t base = kUpcaseTableAddress.Linear();
  // The table holds a word count of 128, then one upper-case byte for each byte from 80h to FFh.
  memory.SetWord(base, kUpcaseCount);
  for (uint16_t i = 0; i < kUpcaseCount; ++i)
    memory.SetByte(base + 2 + i, Cp866Upper(static_cast<uint8_t>(0x80 + i)));
}

uint8_t NameUpcaser::Upcase(uint8_t c) const {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 0x20);
  if (c < 0x80) return c;
  const uint32_t base = kUpcaseTableAddress.Linear();
  const uint16_t index = static_cast<uint16_t>(c - 0x80);
  // An index at or beyond the stored count stays unchanged, so a program that lowers the count
  // turns those mappings off.
  if (index >= memory_.Word(base)) return c;
  return memory_.Byte(base + 2 + index);
}

std::string NameUpcaser::Upcase(std::string_view name) const {
  std::string out(name);
  for (char& ch : out) ch = static_cast<char>(Upcase(static_cast<uint8_t>(ch)));
  return out;
}

std::string NameUpcaser::Snapshot() const {
  const uint32_t base = kUpcaseTableAddress.Linear();
  // Copies the count word and all 128 entries whatever the stored count is, so any change to the
  // table shows up in a comparison.
  std::string s(2 + kUpcaseCount, '\0');
  for (uint32_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(memory_.Byte(base + i));
  return s;
}

}  // namespace ravex::platform::host
