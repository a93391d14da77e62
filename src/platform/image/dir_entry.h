// 32-byte directory entries: the 8.3 name as DOS stores it, attributes,
// start cluster, size and the time stamps; and the long-name entries that
// later systems put before a short entry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ravex::platform::image {

inline constexpr std::size_t kEntrySize = 32;
inline constexpr uint8_t kEndOfDirectory = 0x00;
inline constexpr uint8_t kDeletedEntry = 0xE5;
inline constexpr uint8_t kKanjiE5 = 0x05;  // a name that starts with byte E5h
inline constexpr uint8_t kLongNameAttr = 0x0F;

using ShortName = std::array<uint8_t, 11>;  // name and extension, blank-padded

struct DirEntry {
  ShortName name{};
  uint8_t attr = 0;
  uint32_t cluster = 0;
  uint32_t size = 0;
  uint16_t time = 0;
  uint16_t date = 0;
};

enum class SlotKind : uint8_t { kEnd, kFree, kLongName, kEntry };

SlotKind KindOf(const uint8_t* raw);
DirEntry DecodeEntry(const uint8_t* raw, bool fat32);
// Writes the fields into raw, leaving the bytes DOS does not use (creation
// time, last access, the case flags) as they were.
void EncodeEntry(const DirEntry& e, bool fat32, uint8_t* raw);

// "NAME.EXT" as stored ("." and ".." as they are), or the volume label's 11
// characters without trailing blanks.
std::string DisplayName(const ShortName& n, bool label = false);

// The stored form of a DOS name component already upper-cased; nothing when
// it is not a valid 8.3 name.
std::optional<ShortName> ToShortName(std::string_view upper);

// The checksum of a short name that each of its long-name entries carries.
uint8_t ShortNameChecksum(const ShortName& n);

}  // namespace ravex::platform::image
