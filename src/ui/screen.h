// The lowest drawing layer: where the text screen is, writing and copying
// cells, printing a text into a fixed number of cells, and the warning beep.
// Coordinates are 1-based; a row is always 160 bytes long.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/memory.h"
#include "ui/ui.h"

namespace ravex::ui {

inline constexpr uint16_t kNotTextMode = 0xFFFF;
inline constexpr uint16_t kMonochromeBit = 0x8000;
inline constexpr int16_t kScreenColumns = 80;
inline constexpr int16_t kScreenRows = 25;

// Finds the video buffer and the kind of display.  Returns the BIOS column
// count, with bit 15 set on a monochrome display, or FFFFh in a graphics
// mode.  With force 0 a cached result is returned without asking anything.
uint16_t QueryScreen(Ui& ui, int16_t force);

// The address of cell (x, y) in video memory.
platform::FarPtr CellAddress(Ui& ui, int16_t x, int16_t y);

// Writes one byte of video memory, waiting for retrace where the adapter needs it.
void PutCell(Ui& ui, platform::FarPtr at, uint8_t value);
// Copies count bytes out of video memory, or into it.
void CopyCells(Ui& ui, uint8_t* dest, platform::FarPtr src, uint16_t count);
void CopyCells(Ui& ui, platform::FarPtr dest, const uint8_t* src, uint16_t count);

// Writes exactly width cells from (x, y): the text, cut at the width, then
// blanks; every cell gets attr.  Returns the number of cells written.
int16_t PrintAt(Ui& ui, std::string_view text, int16_t x, int16_t y, int16_t width, uint8_t attr);
// A null text prints as an empty one.
int16_t PrintAt(Ui& ui, const char* text, int16_t x, int16_t y, int16_t width, uint8_t attr);

// Writes one character cell, or only its character or only its attribute.
void PutChar(Ui& ui, int16_t x, int16_t y, uint8_t ch, uint8_t attr);
void PutCharOnly(Ui& ui, int16_t x, int16_t y, uint8_t ch);
void PutAttrOnly(Ui& ui, int16_t x, int16_t y, uint8_t attr);

// The warning beep before every box.
void Beep(Ui& ui);

}  // namespace ravex::ui
