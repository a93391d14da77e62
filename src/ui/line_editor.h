// The one-line text editor: edits a text in place on one row of the screen,
// always inserting, scrolling sideways when the text is wider than the row.
#pragma once

#include <cstdint>
#include <string>

#include "ui/ui.h"

namespace ravex::ui {

// Cursor values resolved on the first key: the last character, or one past
// the end of the text.
inline constexpr int16_t kCursorOnLastChar = 0;
inline constexpr int16_t kCursorPastEnd = -1;

// Edits text (at most capacity - 1 characters) on row, from column, in width
// cells of attr, starting with the cursor at the given 1-based position.
// The first text character typed replaces the proposed text; moving first
// keeps it.  Enter gives true with the text's trailing blanks removed; Esc or
// a hot key that stops gives false.
bool EditLine(Ui& ui, std::string& text, int16_t capacity, int16_t row, int16_t column,
              int16_t width, uint8_t attr, int16_t cursor);

}  // namespace ravex::ui
