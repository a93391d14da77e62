// What the command line asks for: the run mode, the screen options, the
// table type and places, and the disks to process.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ravex::driver {

// TableType.
inline constexpr int16_t kGeneralTables = 0;
inline constexpr int16_t kPersonalTables = 1;
inline constexpr int16_t kTableTypeNotGiven = 2;

inline constexpr std::size_t kMaxDrives = 26;
inline constexpr std::size_t kMaxPathValue = 85;  // /T and /W values
inline constexpr std::size_t kMaxProgramPath = 92;

struct DriveList {
  std::array<char, kMaxDrives + 1> letters{};  // zero-terminated
  uint16_t count = 0;
  void Clear() {
    letters.fill(0);
    count = 0;
  }
  bool Append(char letter) {
    if (count >= kMaxDrives) return false;
    letters[count++] = letter;
    letters[count] = 0;
    return true;
  }
};

struct RunOptions {
  int16_t tableType = kTableTypeNotGiven;
  uint16_t restoreHidden = 1;
  uint16_t restorationMode = 0;
  uint16_t noScreenRestore = 0;
  uint16_t monochrome = 0;
  uint16_t plainBackground = 0;
  uint16_t noBackground = 0;
  uint16_t customNameGiven = 0;
  std::string customName;  // 12 characters when given: NNNNNNNN.EEE
  uint16_t workDirGiven = 0;
  std::string workDir;
  std::string tableDir;  // ends with a backslash once parsing succeeded
  DriveList drives;
};

}  // namespace ravex::driver
