// The program-wide values, passed explicitly so that tests can run the
// program many times in one process.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/machine.h"

namespace ravex::support {

// StopCode values.
inline constexpr int16_t kStopNone = 0;
inline constexpr int16_t kStopDisk = 50;
inline constexpr int16_t kStopProgram = 55;

struct Runtime {
  explicit Runtime(platform::Machine& m) : machine(m) {}
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  platform::Machine& machine;
  int16_t stopCode = kStopNone;
  int16_t requestFound = 0;
  int16_t restoreOutcome = 2;

  // Shows catalogue message id; 1 when closed with Enter, else 0.  The user
  // interface installs it; the support services below it report through it.
  std::function<int16_t(int16_t)> showMessage;
  int16_t ShowMessage(int16_t id) { return showMessage ? showMessage(id) : 0; }

  platform::Dos& dos() { return machine.dos(); }
  platform::Heap& heap() { return machine.heap(); }
};

}  // namespace ravex::support
