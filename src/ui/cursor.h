// The hardware cursor and the stack of saved cursor states.  Boxes and the
// line editor save the cursor on entry and restore it on the way out; the
// driver saves the user's cursor once at start and brings it back at the end.
#pragma once

#include <cstdint>

#include "ui/ui.h"

namespace ravex::ui {

// The row HideCursor parks the cursor on, off the 25-row screen.
inline constexpr int16_t kHiddenCursorRow = 55;
inline constexpr int16_t kCursorNothingSaved = -1;
inline constexpr int16_t kCursorNoMemory = -2;

// Puts the cursor at column x, row y (1-based) of the active page.
void SetCursor(Ui& ui, int16_t x, int16_t y);
void HideCursor(Ui& ui);

// Pushes the current cursor; the new depth, or -2 without heap for the record.
int16_t SaveCursor(Ui& ui);
// Applies and pops the newest state; the new depth, or -1 with nothing saved.
int16_t RestoreCursor(Ui& ui);
// Applies the oldest state and empties the stack; 0, or -1 with nothing saved.
int16_t RestoreFirstCursor(Ui& ui);

// Heap charged for one saved cursor: shape, position, page and the link.
inline constexpr uint32_t kCursorRecordBytes = 10;

}  // namespace ravex::ui
