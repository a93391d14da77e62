// A modal box with lines of text and the line editor in place of buttons.
#pragma once

#include <cstdint>
#include <string>

#include "ui/ui.h"

namespace ravex::ui {

// Where the dialog stands and how it looks: x, y the frame's top-left corner,
// width the interior; the input line lies below the lines.
struct InputDialog {
  const char* title = nullptr;
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  const char* const* lines = nullptr;
  int16_t lineCount = 0;
  uint8_t boxAttr = 0;
  uint8_t inputAttr = 0;
  int16_t shadow = 0;
};

// Lets the user edit text (at most capacity - 1 characters) in the dialog;
// true on Enter, false on Esc, a hot key that stops, or no memory for the
// window (then a BEL goes to standard output and nothing is shown).
bool RunInputDialog(Ui& ui, std::string& text, int16_t capacity, int16_t cursor,
                    const InputDialog& dialog);

}  // namespace ravex::ui
