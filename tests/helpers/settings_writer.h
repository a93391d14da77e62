// Writes settings files the way the set-up tool does, for tests of the reader:
// a record with the checksum in its last word, scrambled.  The scrambling and
// the checksum are computed here on their own, not with the program's code,
// so that a fault in one is not hidden by the same fault in the other.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ravex::test_helpers {

using SettingsBytes = std::array<uint8_t, 2048>;

// Marker AAh, the two switches, the extension slots (up to 17, each up to 3
// characters), everything else zero and no checksum yet.
SettingsBytes MakeSettingsRecord(uint16_t contentCheck, uint16_t keepExeHeader,
                                 const std::vector<std::string>& slots);
// The standard ten extensions in slots 0..9.
std::vector<std::string> StandardSlots();

// Puts the checksum of bytes 0..2045 into bytes 2046..2047.
void SealSettingsRecord(SettingsBytes& record);
// The file image of a record: scrambled, as it lies on the disk.
std::vector<uint8_t> ScrambledSettings(const SettingsBytes& record);

// Host name of the settings file ("R-VXEX-" B0h "." B0h B0h B0h in UTF-8).
std::string SettingsFileHostName();
// Writes bytes to dir / SettingsFileHostName() (or to a file of that name
// with prefix in front, for tests of a work directory given without a
// backslash).
void WriteSettingsFile(const std::filesystem::path& dir, const std::vector<uint8_t>& bytes,
                       const std::string& prefix = "");

}  // namespace ravex::test_helpers
