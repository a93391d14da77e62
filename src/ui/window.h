// Windows: rectangles of the screen saved before something is drawn over
// them and put back, newest first, when it goes away; and the frame, shadow
// and text lines every window is drawn with.
//
// A window at (x, y) with an interior of width x height has its frame on
// columns x..x+width+1 and rows y..y+height+1; its shadow lies one row lower
// and two columns further right.
#pragma once

#include <cstdint>

#include "ui/ui.h"

namespace ravex::ui {

inline constexpr uint8_t kShadowAttr = 0x07;
// Heap charged for one window record besides its cells.
inline constexpr uint32_t kWindowRecordBytes = 16;

// Saves the area the window covers (with its shadow when shadow is 1) and
// pushes it; 0, or 1 when the heap cannot take the record or the cells.
int16_t OpenWindow(Ui& ui, int16_t x, int16_t y, int16_t width, int16_t height, int16_t shadow);
// Puts the newest saved area back and drops it; 0, or 1 when none is open.
int16_t CloseWindow(Ui& ui);

// Draws the double frame, the centred title (when not null or empty) and the
// shadow; the interior is left alone.
void DrawFrame(Ui& ui, int16_t x, int16_t y, int16_t width, int16_t height, int16_t shadow,
               const char* title, uint8_t attr);

// Draws line i on row y + i + 1 across the interior, up to count lines or a
// null entry.  A leading "~" centres the rest; "-" and "=" centre it on a
// single or double separator joined to the frame.
void DrawLines(Ui& ui, int16_t x, int16_t y, int16_t width, const char* const* lines, int16_t count,
               uint8_t attr);

}  // namespace ravex::ui
