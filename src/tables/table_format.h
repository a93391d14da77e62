// The byte layout of a CureTable: constants shared by the writer, the reader,
// the header refresh and the search for table files.
#pragma once

#include <cstdint>
#include <string_view>

namespace ravex::tables {

inline constexpr int32_t kTableBufferSize = 4096;
// Logical bytes the reader unpacks ahead at most.
inline constexpr uint32_t kUnpackedSize = 4096;

// Header unit: TableStamp (state number 2, time 4), header text 36, checksum 2.
inline constexpr int32_t kStampSize = 6;
inline constexpr int32_t kHeaderTextOffset = 6;
inline constexpr int32_t kHeaderTextSize = 36;
inline constexpr int32_t kHeaderChecksumOffset = 42;
inline constexpr int32_t kHeaderUnitSize = 44;
// Version 02 follows the header unit with the coding-mode word and its checksum.
inline constexpr int32_t kVersion02StreamOffset = 48;

// The texts end in CR LF and carry their zero terminator into the file.
inline constexpr std::string_view kHeaderText01{"Ravex extension. Table version 01\r\n\0", 36};
inline constexpr std::string_view kHeaderText02{"Ravex extension. Table version 02\r\n\0", 36};
// What every version has in common, up to the blank before the digits.
inline constexpr std::string_view kHeaderTextStem{"Ravex extension. Table version "};

inline constexpr int16_t kCodingPlain = 0;
inline constexpr int16_t kCodingPacked = 1;

// Stands where the next record's name length would.
inline constexpr uint16_t kEndMarker = 0x55AA;

// Packed coding: FE 00 is a literal FE, FE n (1..255) is n zero bytes.
inline constexpr uint8_t kEscape = 0xFE;
inline constexpr int kMaxZeroRun = 255;
// The rolling key: constants of the format, other tools read our tables with them.
inline constexpr uint8_t kKeyStart = 0x6B;
inline constexpr uint8_t kKeyStep = 0x9D;

// One checksum unit: the sum of (byte XOR its 16-bit position in the unit).
struct UnitChecksum {
  uint16_t sum = 0;
  uint16_t position = 0;

  void Add(const uint8_t* bytes, uint32_t n);
  void Reset() { *this = {}; }
};

}  // namespace ravex::tables
