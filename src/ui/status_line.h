// The status line on row 25: drive, hot-key reminder, hint field, free
// memory and clock.  It is drawn once and then updated field by field.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/resource_ids.h"
#include "ui/ui.h"

namespace ravex::ui {

inline constexpr int16_t kStatusRow = 25;
inline constexpr int16_t kHintColumn = 14;
inline constexpr int16_t kHintWidth = 49;
inline constexpr int16_t kClockColumn = 72;
inline constexpr int16_t kFreeMemoryColumn = 65;
// The first hint stays this many ticks (about four seconds) before another
// hint or name may replace it.
inline constexpr uint32_t kHintHoldTicks = 72;

// Blanks row 25, draws the separators and "F1=Help", then shows hint 18.
void DrawStatusLine(Ui& ui);
void ShowDrive(Ui& ui, char letter);
// Free heap in thousands of bytes, in the warning colour below 10,000 bytes.
void ShowFreeMemory(Ui& ui);
// The time of day from the BIOS tick count; called from the timer tick.
void ShowClock(Ui& ui);
// Hint 0-19, unless the first hint's hold has not run out yet.
void ShowHint(Ui& ui, int16_t hint);
// A file name in the hint field (shortened to the field), under the same hold.
void ShowProgressName(Ui& ui, std::string_view name);
// A file name in the warning colour; lifts the hold for good.
void ShowWarningName(Ui& ui, std::string_view name);

}  // namespace ravex::ui
