// The first megabyte of the emulated PC: the BIOS data area, the DOS
// structures the program reads by offset (list of lists, current-directory
// structures, the file-name upper-case table) and the text-mode video memory.
// Code above the platform follows real-mode far pointers into it exactly as
// it would on the machine it was written for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ravex::platform {

struct FarPtr {
  uint16_t segment = 0;
  uint16_t offset = 0;
  constexpr uint32_t Linear() const { return (uint32_t{segment} << 4) + offset; }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;
  // Fixed places of the emulated machine.
  static constexpr FarPtr kBiosData{0x0040, 0x0000};
  static constexpr uint16_t kColourVideoSegment = 0xB800;
  static constexpr uint16_t kMonoVideoSegment = 0xB000;
  // BIOS data area offsets (segment 0040h).
  static constexpr uint16_t kBdaVideoMode = 0x49;    // byte
  static constexpr uint16_t kBdaColumns = 0x4A;      // word
  static constexpr uint16_t kBdaPageSize = 0x4C;     // word
  static constexpr uint16_t kBdaPageOffset = 0x4E;   // word
  static constexpr uint16_t kBdaCursorPos = 0x50;    // 8 words, one per page
  static constexpr uint16_t kBdaCursorShape = 0x60;  // word
  static constexpr uint16_t kBdaActivePage = 0x62;   // byte
  static constexpr uint16_t kBdaTickCount = 0x6C;    // dword
  static constexpr uint16_t kBdaRows = 0x84;         // byte, rows - 1

  Memory();

  // Bounds-checked access: an address past the first megabyte wraps as the
  // 8086 address bus does, so no far pointer can reach outside the array.
  uint8_t Byte(uint32_t linear) const { return bytes_[linear % kSize]; }
  uint16_t Word(uint32_t linear) const {
    return static_cast<uint16_t>(Byte(linear) | (Byte(linear + 1) << 8));
  }
  uint32_t Dword(uint32_t linear) const {
    return Word(linear) | (uint32_t{Word(linear + 2)} << 16);
  }
  FarPtr Far(uint32_t linear) const { return {Word(linear + 2), Word(linear)}; }
  void SetByte(uint32_t linear, uint8_t v) { bytes_[linear % kSize] = v; }
  void SetWord(uint32_t linear, uint16_t v) {
    SetByte(linear, static_cast<uint8_t>(v));
    SetByte(linear + 1, static_cast<uint8_t>(v >> 8));
  }
  void SetDword(uint32_t linear, uint32_t v) {
    SetWord(linear, static_cast<uint16_t>(v));
    SetWord(linear + 2, static_cast<uint16_t>(v >> 16));
  }
  void SetFar(uint32_t linear, FarPtr p) {
    SetWord(linear, p.offset);
    SetWord(linear + 2, p.segment);
  }

  uint8_t Byte(FarPtr p) const { return Byte(p.Linear()); }
  uint16_t Word(FarPtr p) const { return Word(p.Linear()); }
  uint32_t Dword(FarPtr p) const { return Dword(p.Linear()); }

  // Direct pointer to a block that lies wholly inside the megabyte, or null.
  uint8_t* Block(uint32_t linear, std::size_t length) {
    return linear + length <= kSize ? bytes_.get() + linear : nullptr;
  }
  const uint8_t* Block(uint32_t linear, std::size_t length) const {
    return linear + length <= kSize ? bytes_.get() + linear : nullptr;
  }

  uint8_t BdaByte(uint16_t off) const { return Byte(kBiosData.Linear() + off); }
  uint16_t BdaWord(uint16_t off) const { return Word(kBiosData.Linear() + off); }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
};

}  // namespace ravex::platform
