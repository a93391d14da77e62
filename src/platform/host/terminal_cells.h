// The pure half of the terminal screen: how a cell attribute looks on a
// terminal, and which cells changed since the last flush.
#pragma once

#include <array>
#include <cstdint>

#include "platform/video_bios.h"

namespace ravex::platform::host {

enum class TerminalColours { kNone, kEight, kSixteen };

// Colours are terminal colour numbers (ANSI order: 0 black, 1 red, 2 green,
// 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white, plus 8 for the bright ones).
struct CellLook {
  int foreground = 7;
  int background = 0;
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
  bool invisible = false;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The look of a video attribute: bits 0-3 foreground, 4-6 background, 7
// blink.  A monochrome adapter means what an MDA shows: normal, bright,
// underline (foreground 1), reverse (70h) and invisible (00h).
CellLook LookOfAttribute(uint8_t attr, Adapter adapter, TerminalColours colours);

// The colour pair that shows a look; pair 0 (light grey on black) is the
// terminal's default pair.  Colour pairs needed: 64 with 8 colours, 128 with 16.
int ColourPair(const CellLook& look, TerminalColours colours);
int ColourPairsNeeded(TerminalColours colours);

// What the terminal shows now, to send only the cells that changed.
class ScreenMirror {
 public:
  static constexpr std::size_t kBytes = 80 * 25 * 2;

  // Calls draw(row, column, character, attribute) for each cell (0-based)
  // that differs from the last update, or for every cell after Invalidate.
  template <class Draw>
  void Update(const uint8_t* cells, Draw&& draw) {
    for (std::size_t i = 0; i < kBytes; i += 2) {
      if (valid_ && shown_[i] == cells[i] && shown_[i + 1] == cells[i + 1]) continue;
      shown_[i] = cells[i];
      shown_[i + 1] = cells[i + 1];
      draw(static_cast<int>(i / 160), static_cast<int>(i % 160 / 2), cells[i], cells[i + 1]);
    }
    valid_ = true;
  }
  // The terminal's picture is lost (resize, resume): draw everything next time.
  void Invalidate() { valid_ = false; }

 private:
  std::array<uint8_t, kBytes> shown_{};
  bool valid_ = false;
};

}  // namespace ravex::platform::host
