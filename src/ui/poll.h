// The keyboard poll of long operations: Esc asks whether to stop, F1 shows
// help, F10 ends the program; every other key typed meanwhile is dropped.
#pragma once

#include <cstdint>

#include "ui/ui.h"

namespace ravex::ui {

// 0 carry on; 50 or 55 the user asked to stop this disk or the program
// (the caller passes it on; StopCode itself is not set here); after help the
// StopCode as it stands.
int16_t PollKeyboard(Ui& ui);

}  // namespace ravex::ui
