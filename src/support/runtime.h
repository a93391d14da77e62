// The program-wide values, passed explicitly so that tests can run the
// program many times in one process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/machine.h"
#include "support/settings_record.h"

namespace ravex::support {

// StopCode values.
inline constexpr int16_t kStopNone = 0;
inline constexpr int16_t kStopDisk = 50;
inline constexpr int16_t kStopProgram = 55;

// How the restorations of the run went, for the final message: every
// disk's restoration procedure adds to it (restore/procedure.h).
enum class RestoreOutcome : int16_t {
  kSomeNotRestored = 0,  // some procedure left files unrestored
  kAllRestored = 1,      // procedures finished, none left a file unrestored
  kNoneFinished = 2,     // no procedure finished yet
};

// The catalogue message for a lack of heap memory, which every part that
// takes memory may have to show.
inline constexpr int16_t kMsgNoMemory = 400;

// The state number a CureTable corresponds to and its time of writing.
struct TableStamp {
  uint16_t state = 0;
  uint32_t time = 0;
};

// The program-wide pattern of table file names (prefixes of 7 characters,
// suffix of 4: a dot and three bytes B0h by default).
struct TableNamePattern {
  std::string tablePrefix = "RAVEXE-";
  std::string transferPrefix = "RAVEXT-";
  std::string suffix = ".\xB0\xB0\xB0";
};

struct Runtime {
  explicit Runtime(platform::Machine& m) : machine(m) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  platform::Machine& machine;
  int16_t stopCode = kStopNone;
  int16_t requestFound = 0;
  RestoreOutcome restoreOutcome = RestoreOutcome::kNoneFinished;
  // The SettingsRecord in force and the switches taken from it (LoadSettings).
  Settings settings;
  // Written into new and refreshed tables; set per drive.
  TableStamp tableStamp;
  // Read from the table that OpenTable opened last.
  TableStamp openedTableStamp;
  TableNamePattern tableNames;

  // Shows catalogue message id; 1 when closed with Enter, else 0.  The user
  // interface installs it; the support services below it report through it.
  std::function<int16_t(int16_t)> showMessage;
  int16_t ShowMessage(int16_t id) { return showMessage ? showMessage(id) : 0; }
  // Shows a file name in the status line's hint field as a warning (the name
  // of a damaged table record).  Also installed by the user interface.
  std::function<void(std::string_view)> showWarningName;
  void ShowWarningName(std::string_view name) {
    if (showWarningName) showWarningName(name);
  }

  platform::Dos& dos() { return machine.dos(); }
  platform::Heap& heap() { return machine.heap(); }
};

}  // namespace ravex::support
