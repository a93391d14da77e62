// The hot-key help screens, one per place where keys mean something else.
#pragma once

#include <cstdint>

#include "ui/ui.h"

namespace ravex::ui {

inline constexpr int16_t kHelpDiskWork = 0;       // keyboard poll of the table drivers
inline constexpr int16_t kHelpSelectionList = 1;  // the changed-files list
inline constexpr int16_t kHelpResultsList = 2;    // the restoration results
inline constexpr int16_t kHelpInBoxes = 3;        // boxes and the line editor

// Shows help screen 0-3 until a key is pressed.  F10 leaving screen 0 or 3
// sets StopCode 55.  Without memory for the window nothing is shown.
void ShowHelp(Ui& ui, int16_t screen);

}  // namespace ravex::ui
