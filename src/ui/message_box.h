// Modal boxes with a row of buttons, and the numbered messages shown in them.
// The ordinary box saves what it covers on the window stack; the emergency
// box uses a fixed save area and no heap, so it can report that memory ran
// out and can run inside the critical-error interrupt.
#pragma once

#include <cstdint>

#include "ui/ui.h"

namespace ravex::ui {

// What a button box shows and where.  x, y is the frame's top-left corner,
// width the interior; the lines sit above the button row.  The attributes
// are screen attributes, already taken from the palette.
struct ButtonBox {
  const char* const* buttons = nullptr;
  int16_t buttonCount = 0;
  const char* title = nullptr;
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  const char* const* lines = nullptr;
  int16_t lineCount = 0;
  uint8_t boxAttr = 0;
  uint8_t normalAttr = 0;
  uint8_t selectedAttr = 0;
  int16_t shadow = 0;
};

// Shows catalogue message id after the warning beep; 1 when the user closed
// it with Enter, 0 otherwise (also when the box cannot be opened).
int ShowMessage(Ui& ui, int16_t id);

// Runs a box until Esc (0), Enter (the 1-based number of the selected button)
// or a hot key that stops (0).  Without heap for the window it shows nothing,
// sounds BEL on standard output and gives 0.
int RunButtonBox(Ui& ui, const ButtonBox& box);

// The same box without heap and without the hot keys: only Esc, Enter, Left
// and Right act.  The covered area must stay within kEmergencyCells cells.
int RunEmergencyBox(Ui& ui, const ButtonBox& box);

// Spreads the buttons evenly over width cells of one row from column; the
// selected one (0-based) in selectedAttr, the gaps in fillAttr.
void DrawButtonRow(Ui& ui, const char* const* buttons, int16_t buttonCount, int16_t row,
                   int16_t column, int16_t width, uint8_t normalAttr, uint8_t selectedAttr,
                   uint8_t fillAttr, int16_t selected);

}  // namespace ravex::ui
