// Which files are executables: by the extension of the name, looked up in
// the extension table of the settings (which may add wildcard slots), and,
// when the settings ask for it, by a valid EXE header whatever the name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/runtime.h"
#include "support/settings_record.h"

namespace ravex::analysis {

// FileKind bits.  Extension bits exclude each other; only kKindExe can be
// added on top (by the content test).
inline constexpr uint16_t kKindCom = 0x001;
inline constexpr uint16_t kKindExe = 0x002;
inline constexpr uint16_t kKindBat = 0x004;
inline constexpr uint16_t kKindSys = 0x008;
inline constexpr uint16_t kKindXtp = 0x080;
inline constexpr uint16_t kKindSlot = 0x100;
inline constexpr uint16_t kKindExecutable =
    kKindCom | kKindExe | kKindBat | kKindSys | kKindXtp | kKindSlot;

// The slots consulted through the table; slots 0..4 hold the five fixed
// extensions, which are compared as constant texts instead.
inline constexpr std::size_t kFirstFreeSlot = 5;

// Upper-cases name in place (a..z), then the kind its extension gives.
uint16_t ClassifyByExtension(const support::SettingsRecord& settings, std::string& name);
// 1 when slot 5..16 matches extension ("?" matches any character; only the
// extension's length is compared, so an extension may be a prefix of a slot).
int16_t MatchExtensionSlots(const support::SettingsRecord& settings, std::string_view extension);
// ClassifyByExtension, plus kKindExe when the file's first bytes are a valid
// EXE header.  Never fails; a file that cannot be read counts by its name.
uint16_t ClassifyFile(support::Runtime& rt, std::string& name);
// 1 when the file is to get restoration information.
int16_t QualifiesForTable(support::Runtime& rt, std::string& name);

}  // namespace ravex::analysis
