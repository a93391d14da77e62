#include "platform/host/terminal_cells.h"

namespace ravex::platform::host {

namespace {

// The PC's colour order (blue first) to the terminal's (red first).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

CellLook MdaLook(uint8_t attr) {
  CellLook look;
  const int fg = attr & 7;
  const int bg = (attr >> 4) & 7;
  look.bold = (attr & 0x08) != 0;
  look.blink = (attr & 0x80) != 0;
  if (bg == 7 && fg == 0)
    look.reverse = true;
  else if (fg == 0 && bg == 0)
    look.invisible = true;
  else if (fg == 1)
    look.underline = true;
  return look;
}

// Colours on a terminal that has none: keep what tells text apart, a light
// background as reverse video and the bright foreground as bold.
CellLook ColourlessLook(uint8_t attr) {
  CellLook look;
  const int fg = attr & 7;
  const int bg = (attr >> 4) & 7;
  look.bold = (attr & 0x08) != 0;
  look.blink = (attr & 0x80) != 0;
  look.invisible = fg == bg && !look.bold;
  look.reverse = bg > fg;
  return look;
}

}  // namespace

CellLook LookOfAttribute(uint8_t attr, Adapter adapter, TerminalColours colours) {
  if (adapter == Adapter::kMdaMono) return MdaLook(attr);
  if (colours == TerminalColours::kNone) return ColourlessLook(attr);
  CellLook look;
  look.foreground = kAnsiOfPc[attr & 7];
  look.background = kAnsiOfPc[(attr >> 4) & 7];
  look.blink = (attr & 0x80) != 0;
  if (attr & 0x08) {
    if (colours == TerminalColours::kSixteen)
      look.foreground += 8;
    else
      look.bold = true;
  }
  return look;
}

int ColourPair(const CellLook& look, TerminalColours colours) {
  // Numbered so that light grey (7) on black is 0, the pair the terminal
  // starts with.
  switch (colours) {
    case TerminalColours::kSixteen:
      return look.background * 16 + (look.foreground ^ 7);
    case TerminalColours::kEight:
      return look.background * 8 + ((look.foreground & 7) ^ 7);
    case TerminalColours::kNone:
      return 0;
  }
  return 0;
}

int ColourPairsNeeded(TerminalColours colours) {
  switch (colours) {
    case TerminalColours::kSixteen:
      return 128;
    case TerminalColours::kEight:
      return 64;
    case TerminalColours::kNone:
      return 0;
  }
  return 0;
}

}  // namespace ravex::platform::host
