// The settings file: a scrambled, checksummed copy of the SettingsRecord that
// a separate set-up tool writes.  It is only ever read here; when it is
// missing, damaged or foreign the built-in record stays.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "driver/run_options.h"
#include "support/runtime.h"
#include "support/settings_record.h"

namespace ravex::driver {

// "R-VXEX-", a B0h byte, a dot and three B0h bytes.
inline constexpr std::string_view kSettingsFileName = "R-VXEX-\xB0.\xB0\xB0\xB0";

// Replaces rt.settings.record by the file's record when the file is intact,
// then takes ContentCheck and KeepExeHeader from the record.  Silent.
void LoadSettings(support::Runtime& rt, const RunOptions& options);

// The workDir text (used exactly as typed, so it must end with a backslash)
// or the directory of the program's own file, followed by the file name.
std::string SettingsFilePath(const support::Runtime& rt, const RunOptions& options);

// Byte i becomes byte i XOR ((n - i) mod 256); applying it twice restores
// the bytes.
void ScrambleSettings(std::span<uint8_t> buffer);

// The checksum of the first bytes.size() bytes; a record's checksum covers
// its first 2046 bytes.
uint16_t ChecksumBytes(std::span<const uint8_t> bytes);
uint16_t SettingsChecksum(const support::SettingsRecord& record);

}  // namespace ravex::driver
