// The user interface's own state: what the screen is, the colours, the cursor
// stack, the window stack and the emergency box's save area.  One Ui lives as
// long as the program's screen does; everything that draws takes it first.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "platform/memory.h"
#include "support/runtime.h"

namespace ravex::ui {

// Where the text screen is and how to write it; filled by QueryScreen.
struct ScreenInfo {
  platform::FarPtr buffer;   // start of the active page (or DESQview's shadow buffer)
  bool bufferKnown = false;  // false until a text mode was found
  bool retraceWait = false;  // CGA: every access waits for horizontal retrace
  uint16_t result = 0;       // the last QueryScreen result; 0 until the first call
};

inline constexpr int16_t kColourScheme = 0;
inline constexpr int16_t kMonochromeScheme = 1;

inline constexpr int16_t kPaletteSize = 14;
using Palette = std::array<uint8_t, kPaletteSize>;

// Attributes by palette index for the colour and the monochrome scheme.
inline constexpr std::array<Palette, 2> kPalettes = {{
    {0x1F, 0x4E, 0x0F, 0x70, 0x30, 0x1E, 0x30, 0x9F, 0x4F, 0x40, 0x1B, 0x34, 0x7E, 0x30},
    {0x07, 0x07, 0x8F, 0x70, 0x07, 0x0F, 0x70, 0x8F, 0x8F, 0x0F, 0x07, 0x0F, 0x70, 0x07},
}};

// A cursor as the video BIOS reports it.
struct CursorState {
  uint16_t shape = 0;     // start and end scan lines (CX of function 03h)
  uint16_t position = 0;  // row and column, 0-based (DX of function 03h)
  uint16_t page = 0;
};

// A saved cursor holds its record's share of the heap.
struct CursorRecord {
  CursorState state;
  platform::HeapCharge charge;
};

// A saved screen rectangle: character/attribute pairs row by row.
struct WindowRecord {
  int16_t x = 0, y = 0;
  int16_t columns = 0, rows = 0;
  std::vector<uint8_t> cells;
  platform::HeapCharge recordCharge;
  platform::HeapCharge cellsCharge;
};

inline constexpr uint32_t kNoHintHold = 0xFFFFFFFFu;

// The progress screen of table creation and update: what is counted, the
// bar drawn so far and the names of the last files, oldest first.
inline constexpr std::size_t kRecentFiles = 4;
inline constexpr std::size_t kRecentNameBytes = 100;

struct ProgressState {
  uint32_t totalA = 0;
  uint32_t totalB = 0;
  uint32_t bytesDone = 0;
  uint32_t doneB = 0;
  int16_t barFilled = 0;
  std::array<std::string, kRecentFiles> names;             // the buffers, used in turn
  std::array<int8_t, kRecentFiles> slots{-1, -1, -1, -1};  // buffer shown per row, -1 empty
  int8_t lastBuffer = -1;
};

// The emergency box saves its area here, because it must work with no heap
// left and inside the critical-error interrupt.
inline constexpr std::size_t kEmergencyCells = 676;

struct Ui {
  explicit Ui(support::Runtime& runtime);
  ~Ui();
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  // The attribute of a palette index in the current scheme (07h outside the palette).
  uint8_t Colour(int16_t index) const;

  support::Runtime& rt;
  platform::Machine& machine;

  ScreenInfo screen;
  int16_t colourScheme = kColourScheme;
  std::array<Palette, 2> palettes = kPalettes;

  // The cursor stack exists from the first SaveCursor on; newest last.
  bool cursorStackCreated = false;
  std::vector<CursorRecord> cursorStack;

  // Open windows, oldest first.
  std::vector<WindowRecord> windows;

  std::array<uint8_t, kEmergencyCells * 2> emergencySave{};

  // Keys a button box does not handle itself (F1, F10 and the rest) are
  // offered here; a nonzero answer closes the box with 0.  Without a handler
  // such keys are ignored.
  std::function<int16_t(platform::KeyCode)> hotKeyHandler;

  // The status line, hint hold and progress screen keep their state below.

  // Tick stamp of the hint hold: 0 until the first hint, kNoHintHold once a
  // warning has lifted the hold.
  uint32_t hintHold = 0;

  ProgressState progress;

  // Critical errors answered Retry without asking since the box was last shown.
  uint8_t silentRetries = 0;
  // Set while our handler is DOS's critical-error handler, so that it is
  // taken back before this Ui goes away.
  bool criticalHandlerInstalled = false;
};

}  // namespace ravex::ui
