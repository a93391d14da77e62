/*
 * Drives the hardware cursor through BIOS interrupt 10h and keeps a stack of saved cursor states
 * in ui. A save reads the active page and then that page's cursor shape and position, and charges
 * the heap before pushing the record. A restore sets page, shape and position in that order, then
 * pops one state or empties the stack.
 */
#include "ui/cursor.h"

namespace ravex::ui {

namespace {

using platform::Regs;

// Function 0Fh reports the active display page in BH.
uint8_t ActivePage(Ui& ui) {
  Regs r;
  r.ax = 0x0F00;
  ui.machine.video().Int10(r);
  return r.bh();
}

CursorState ReadCursor(Ui& ui) {
  CursorState state;
  state.page = ActivePage(ui);
  Regs r;
  r.ax = 0x0300;
  // BH names the page whose cursor function 03h reads; CX comes back as the shape and DX as the
  // position.
  r.bx = static_cast<uint16_t>(state.page << 8);
  ui.machine.video().Int10(r);
  state.shape = r.cx;
  state.position = r.dx;
  return state;
}

void ApplyCursor(Ui& ui, const CursorState& state) {
  auto& video = ui.machine.video();
  Regs page;
  page.ax = static_cast<uint16_t>(0x0500 | (state.page & 0xFF));
  video.Int10(page);
  Regs shape;
  shape.ax = 0x0100;
  shape.cx = state.shape;
  video.Int10(shape);
  Regs position;
  position.ax = 0x0200;
  position.bx = static_cast<uint16_t>(state.page << 8);
  position.dx = state.position;
  video.Int10(position);
}

}  // namespace

void SetCursor(Ui& ui, int16_t x, int16_t y) {
  Regs r;
  r.ax = 0x0200;
  r.bx = static_cast<uint16_t>(ActivePage(ui) << 8);
  // DH takes the 0-based row and DL the 0-based column, each cut to its low byte, so x = 1, y = 1
  // gives DX = 0.
  r.dx = static_cast<uint16_t>(((y - 1) & 0xFF) << 8 | ((x - 1) & 0xFF));
  ui.machine.video().Int10(r);
}

void HideCursor(Ui& ui) {
  SetCursor(ui, 1, kHiddenCursorRow);
}

int16_t SaveCursor(Ui& ui) {
  ui.cursorStackCreated = true;
  CursorRecord record;
  // A failed charge pushes nothing, so the depth stays as it was.
  if (!platform::HeapCharge::Take(ui.machine.heap(), kCursorRecordBytes, record.charge))
    return kCursorNoMemory;
  record.state = ReadCursor(ui);
  ui.cursorStack.push_back(std::move(record));
  return static_cast<int16_t>(ui.cursorStack.size());
}

int16_t RestoreCursor(Ui& ui) {
  if (!ui.cursorStackCreated || ui.cursorStack.empty()) return kCursorNothingSaved;
  ApplyCursor(ui, ui.cursorStack.back().state);
  ui.cursorStack.pop_back();
  return static_cast<int16_t>(ui.cursorStack.size());
}

int16_t RestoreFirstCursor(Ui& ui) {
  if (!ui.cursorStackCreated || ui.cursorStack.empty()) return kCursorNothingSaved;
  ApplyCursor(ui, ui.cursorStack.front().state);
  ui.cursorStack.clear();
  return 0;
}

}  // namespace ravex::ui
