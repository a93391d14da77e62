/*
 * Opens a window one row taller than the dialog's lines and draws frame and lines. It then runs
 * the line editor on the row below the last line, just inside the left border, and closes the
 * window whatever the editor returns.
 */
#include "ui/input_dialog.h"

#include "ui/line_editor.h"
#include "ui/window.h"

namespace ravex::ui {

bool RunInputDialog(Ui& ui, std::string& text, int16_t capacity, int16_t cursor,
                    const InputDialog& d) {
  const auto height = static_cast<int16_t>(d.lineCount + 1);
  if (OpenWindow(ui, d.x, d.y, d.width, height, d.shadow) != 0) {
    ui.machine.WriteStdout("\a");
    return false;
  }
  DrawFrame(ui, d.x, d.y, d.width, height, d.shadow, d.title, d.boxAttr);
  DrawLines(ui, d.x, d.y, d.width, d.lines, d.lineCount, d.boxAttr);
  const bool accepted = EditLine(ui, text, capacity, static_cast<int16_t>(d.y + d.lineCount + 1),
                                 static_cast<int16_t>(d.x + 1), d.width, d.inputAttr, cursor);
  CloseWindow(ui);
  return accepted;
}

}  // namespace ravex::ui
