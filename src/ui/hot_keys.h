// The keys every modal box and the line editor share: Esc asks whether to
// interrupt the work, F1 shows help, F10 ends the program.
#pragma once

#include <cstdint>

#include "platform/devices.h"
#include "ui/ui.h"

namespace ravex::ui {

inline constexpr int16_t kHotKeyStop = -1;

// 0 when the caller goes on; -1 when the user asked to stop (StopCode is then
// 50 or 55); after help the StopCode as it stands.
int16_t HandleHotKey(Ui& ui, platform::KeyCode key);

}  // namespace ravex::ui
