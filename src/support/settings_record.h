// The SettingsRecord in force: the built-in one until the start-up replaces
// it from the settings file, and the two switches taken from it once it is
// loaded.  The file classification reads the extension slots in place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ravex::support {

inline constexpr std::size_t kSettingsRecordSize = 2048;
inline constexpr std::size_t kSettingsMarkerOffset = 0;
inline constexpr std::size_t kContentCheckOffset = 9;
inline constexpr std::size_t kKeepExeHeaderOffset = 11;
inline constexpr std::size_t kExtensionTableOffset = 13;
inline constexpr std::size_t kExtensionSlotCount = 17;
inline constexpr std::size_t kExtensionSlotSize = 4;
inline constexpr std::size_t kSettingsChecksumOffset = 2046;
inline constexpr uint8_t kSettingsMarker = 0xAA;

using SettingsRecord = std::array<uint8_t, kSettingsRecordSize>;

// Marker, both switches on, the ten standard extensions in slots 0..9; the
// dates, the unused area and the checksum are zero (the built-in copy is
// never checked).
constexpr SettingsRecord BuiltInSettingsRecord() {
  SettingsRecord r{};
  r[kSettingsMarkerOffset] = kSettingsMarker;
  r[kContentCheckOffset] = 1;
  r[kKeepExeHeaderOffset] = 1;
  constexpr const char* kExtensions[] = {"COM", "EXE", "SYS", "BAT", "XTP",
                                         "PRG", "386", "DRV", "DLL", "PGM"};
  std::size_t slot = 0;
  for (const char* ext : kExtensions) {
    for (std::size_t i = 0; ext[i] != '\0'; ++i)
      r[kExtensionTableOffset + slot * kExtensionSlotSize + i] = static_cast<uint8_t>(ext[i]);
    ++slot;
  }
  return r;
}

struct Settings {
  SettingsRecord record = BuiltInSettingsRecord();
  // Not 0: executables are recognised by content as well as by extension.
  int16_t contentCheck = 1;
  // Not 0: the rest of an EXE header goes into the restoration information.
  int16_t keepExeHeader = 1;
};

}  // namespace ravex::support
