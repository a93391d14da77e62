// The program's fixed questions, shown by number in a button box.
#pragma once

#include <cstdint>

#include "ui/ui.h"

namespace ravex::ui {

// ChoiceId values the program asks by name.
inline constexpr int16_t kChoiceEndResultsView = 0;
inline constexpr int16_t kChoiceKeepInfected = 1;
inline constexpr int16_t kChoiceUnrestoredFiles = 2;
inline constexpr int16_t kChoiceInterrupt = 3;
inline constexpr int16_t kChoiceTableType = 4;
inline constexpr int16_t kChoiceRestorationRequest = 5;
inline constexpr int16_t kChoiceInterruptFile = 6;
inline constexpr int16_t kChoiceCreateTablesNow = 7;

// The answers of the interruption question.
inline constexpr int kChoiceInterruptNo = 1;
inline constexpr int kChoiceInterruptThisDisk = 2;
inline constexpr int kChoiceInterruptAllDisks = 3;

// Asks question id (0-7) after the warning beep, the first button selected;
// the 1-based number of the button taken with Enter, or 0 for Esc, a hot key
// that stops, no memory for the box, or an id that is no question.
int ShowChoice(Ui& ui, int16_t id);

}  // namespace ravex::ui
