/*
 * Draws and runs modal button boxes. RunButtonBox opens a window on the window stack, saves and
 * hides the cursor, draws frame, lines and buttons, and runs the shared key loop until Esc, Enter
 * or a stopping hot key. RunEmergencyBox instead copies the covered cells into ui's fixed
 * emergency buffer and back. ShowMessage builds a box from a catalogue message and takes the
 * emergency path for the out-of-memory message.
 */
#include "ui/message_box.h"

#include <algorithm>
#include <cstring>

#include "ui/cursor.h"
#include "ui/resource_ids.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace ravex::ui {

namespace {

namespace keys = platform::keys;

constexpr uint8_t kBlank = 0x20;
constexpr int16_t kMessageTopRow = 3;

int16_t TextLength(const char* s) {
  return s ? static_cast<int16_t>(std::strlen(s)) : int16_t{0};
}

// The lines must end with a null pointer; counting runs until it.
int16_t CountLines(const char* const* lines) {
  int16_t n = 0;
  while (lines[n] != nullptr) ++n;
  return n;
}

void DrawBox(Ui& ui, const ButtonBox& b) {
  // The text lines plus the button row below them.
  const auto height = static_cast<int16_t>(b.lineCount + 1);
  DrawFrame(ui, b.x, b.y, b.width, height, b.shadow, b.title, b.boxAttr);
  DrawLines(ui, b.x, b.y, b.width, b.lines, b.lineCount, b.boxAttr);
}

// Moving past either end wraps: with 3 buttons, Left from 0 gives 2 and Right from 2 gives 0; with
// no buttons the selection stays 0.
int16_t Wrap(int16_t selected, int16_t count) {
  if (count <= 0) return 0;
  if (selected < 0) return static_cast<int16_t>(count - 1);
  if (selected >= count) return 0;
  return selected;
}

// The key loop of both boxes.  hotKeys says whether keys the box does not
// know go to the hot-key handler; the emergency box ignores them.
int RunKeyLoop(Ui& ui, const ButtonBox& b, bool hotKeys) {
  int16_t selected = 0;
  for (;;) {
    // Redrawn on every key so the highlight follows the selection.
    DrawButtonRow(ui, b.buttons, b.buttonCount, static_cast<int16_t>(b.y + b.lineCount + 1),
                  static_cast<int16_t>(b.x + 1), b.width, b.normalAttr, b.selectedAttr, b.boxAttr,
                  selected);
    const platform::KeyCode key = ui.machine.ReadKey();
    if (key == keys::kEsc) return 0;
    if (key == keys::kEnter) return selected + 1;
    if (key == keys::kLeft) {
      selected = Wrap(static_cast<int16_t>(selected - 1), b.buttonCount);
    } else if (key == keys::kRight) {
      selected = Wrap(static_cast<int16_t>(selected + 1), b.buttonCount);
    } else if (hotKeys && ui.hotKeyHandler && ui.hotKeyHandler(key) != 0) {
      return 0;
    }
  }
}

struct EmergencyArea {
  int16_t columns;
  int16_t rows;
};

// The area by the window geometry rule, cut to whole rows that fit the fixed
// buffer: a box too large for it is a caller's mistake, and must not write
// past the buffer.
EmergencyArea EmergencyAreaOf(const ButtonBox& b) {
  EmergencyArea a;
  // Width plus two border columns, plus two for the shadow; rows are the lines, the button row and
  // two borders, plus one for the shadow; width 50 with a shadow covers 54 columns.
  a.columns = static_cast<int16_t>(std::max(b.shadow ? b.width + 4 : b.width + 2, 1));
  a.rows = static_cast<int16_t>(std::max(b.shadow ? b.lineCount + 4 : b.lineCount + 3, 0));
  // With room for 1000 cells, 54 columns keep 18 rows.
  a.rows =
      static_cast<int16_t>(std::min<int>(a.rows, static_cast<int>(kEmergencyCells) / a.columns));
  return a;
}

void CopyEmergencyArea(Ui& ui, const ButtonBox& b, const EmergencyArea& a, bool save) {
  // Each cell takes two bytes, so the saved rows lie back to back at columns * 2 bytes each.
  const auto rowBytes = static_cast<uint16_t>(a.columns * 2);
  for (int16_t r = 0; r < a.rows; ++r) {
    uint8_t* buffer = ui.emergencySave.data() + static_cast<std::size_t>(r) * rowBytes;
    // Each row starts at its own screen address, so each row is copied on its own.
    const platform::FarPtr at = CellAddress(ui, b.x, static_cast<int16_t>(b.y + r));
    if (save)
      CopyCells(ui, buffer, at, rowBytes);
    else
      CopyCells(ui, at, buffer, rowBytes);
  }
}

}  // namespace

void DrawButtonRow(Ui& ui, const char* const* buttons, int16_t buttonCount, int16_t row,
                   int16_t column, int16_t width, uint8_t normalAttr, uint8_t selectedAttr,
                   uint8_t fillAttr, int16_t selected) {
  // remaining counts the cells still free, so no gap or button text writes past width.
  int remaining = width;
  int16_t col = column;
  auto put = [&](uint8_t ch, uint8_t attr) {
    PutChar(ui, col++, row, ch, attr);
    --remaining;
  };
  for (int16_t i = 0; i < buttonCount; ++i) {
    int rest = 0;
    for (int16_t k = i; k < buttonCount; ++k) rest += TextLength(buttons[k]);
    // The free space is split into one more gap than there are buttons left. Width 30 with two
    // 4-character buttons gives (30 - 8) / 3 = 7, then (19 - 4) / 2 = 7, and the last 8 cells are
    // filled with blanks.
    const int gap = (remaining - rest) / (buttonCount - i + 1);
    for (int g = 0; g < gap && remaining > 0; ++g) put(kBlank, fillAttr);
    const uint8_t attr = i == selected ? selectedAttr : normalAttr;
    // Text that no longer fits is cut off; a null button prints nothing.
    for (const char* c = buttons[i]; c && *c && remaining > 0; ++c)
      put(static_cast<uint8_t>(*c), attr);
  }
  while (remaining > 0) put(kBlank, fillAttr);
}

int RunButtonBox(Ui& ui, const ButtonBox& box) {
  if (OpenWindow(ui, box.x, box.y, box.width, static_cast<int16_t>(box.lineCount + 1),
                 box.shadow) != 0) {
    ui.machine.WriteStdout("\a");
    return 0;
  }
  // Without room for the cursor record there is nothing of ours to restore;
  // restoring anyway would pop a state some caller saved.
  const bool cursorSaved = SaveCursor(ui) > 0;
  HideCursor(ui);
  DrawBox(ui, box);
  const int result = RunKeyLoop(ui, box, true);
  CloseWindow(ui);
  if (cursorSaved) RestoreCursor(ui);
  return result;
}

int RunEmergencyBox(Ui& ui, const ButtonBox& box) {
  const EmergencyArea area = EmergencyAreaOf(box);
  // The covered cells are saved before drawing and put back after the loop; neither the window
  // stack nor the cursor stack is touched.
  CopyEmergencyArea(ui, box, area, true);
  DrawBox(ui, box);
  const int result = RunKeyLoop(ui, box, false);
  CopyEmergencyArea(ui, box, area, false);
  return result;
}

int ShowMessage(Ui& ui, int16_t id) {
  const MessageRecord& message = LocateMessage(id);
  const int16_t n = CountLines(message.lines);
  ButtonBox box;
  box.buttons = CatalogueButtons();
  box.buttonCount = kCatalogueButtonCount;
  box.title = GetString(kStringMessageTitle);
  box.x = static_cast<int16_t>((kScreenColumns - message.width) / 2);
  // The box rises two rows above centre but not above row 3; with 25 rows and 5 lines that is (25
  // - 5) / 2 - 2 = 8.
  box.y = static_cast<int16_t>(std::max((kScreenRows - n) / 2 - 2, int{kMessageTopRow}));
  box.width = message.width;
  box.lines = message.lines;
  box.lineCount = n;
  box.boxAttr = ui.Colour(message.boxColour);
  // Normal and selected buttons share one attribute, so the selection is not highlighted.
  box.normalAttr = box.selectedAttr = ui.Colour(message.buttonColour);
  box.shadow = 1;
  Beep(ui);
  // Out of memory there is no heap for a window save area.
  if (id == support::kMsgNoMemory) return RunEmergencyBox(ui, box);
  return RunButtonBox(ui, box);
}

}  // namespace ravex::ui
