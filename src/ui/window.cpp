/*
 * Saves and restores screen rectangles for windows, and draws their frames, titles, shadows and
 * text lines with per-cell character and attribute writes. OpenWindow copies the covered cells
 * into a WindowRecord pushed on ui.windows, and CloseWindow copies the newest record back and pops
 * it, so windows must close in reverse order of opening. The drawing functions do not touch that
 * stack, so callers open a window before drawing over its area. DrawFrame is called before
 * DrawLines, because a separator line overwrites the frame's vertical edges with join characters.
 */
#include "ui/window.h"

#include <algorithm>
#include <cstring>

#include "ui/screen.h"

namespace ravex::ui {

namespace {

constexpr uint8_t kTopLeft = 0xC9;
constexpr uint8_t kDoubleHorizontal = 0xCD;
constexpr uint8_t kTopRight = 0xBB;
constexpr uint8_t kDoubleVertical = 0xBA;
constexpr uint8_t kBottomLeft = 0xC8;
constexpr uint8_t kBottomRight = 0xBC;
constexpr uint8_t kSingleHorizontal = 0xC4;
constexpr uint8_t kSingleJoinLeft = 0xC7;
constexpr uint8_t kSingleJoinRight = 0xB6;
constexpr uint8_t kDoubleJoinLeft = 0xCC;
constexpr uint8_t kDoubleJoinRight = 0xB9;
constexpr uint8_t kBlank = 0x20;

// Each cell takes two bytes in the saved buffer, so a row of w.columns cells needs columns * 2
// bytes.
uint16_t RowBytes(const WindowRecord& w) {
  return static_cast<uint16_t>(w.columns * 2);
}

// Row r of the rectangle is stored at offset r * RowBytes in w.cells, the layout RestoreArea reads
// back.
void SaveArea(Ui& ui, WindowRecord& w) {
  for (int16_t r = 0; r < w.rows; ++r)
    CopyCells(ui, w.cells.data() + static_cast<std::size_t>(r) * RowBytes(w),
              CellAddress(ui, w.x, static_cast<int16_t>(w.y + r)), RowBytes(w));
}

void RestoreArea(Ui& ui, const WindowRecord& w) {
  for (int16_t r = 0; r < w.rows; ++r)
    CopyCells(ui, CellAddress(ui, w.x, static_cast<int16_t>(w.y + r)),
              w.cells.data() + static_cast<std::size_t>(r) * RowBytes(w), RowBytes(w));
}

// The edge spans width + 2 cells: the left corner at x, width fill cells, and the right corner at
// x + width + 1.
void DrawHorizontalEdge(Ui& ui, int16_t x, int16_t row, int16_t width, uint8_t left, uint8_t right,
                        uint8_t attr) {
  PutChar(ui, x, row, left, attr);
  for (int16_t c = 1; c <= width; ++c)
    PutChar(ui, static_cast<int16_t>(x + c), row, kDoubleHorizontal, attr);
  PutChar(ui, static_cast<int16_t>(x + width + 1), row, right, attr);
}

// The title goes between two blanks, centred on the top edge; the cells keep
// the frame's attribute.
void DrawTitle(Ui& ui, int16_t x, int16_t y, int16_t width, const char* title) {
  if (title == nullptr || *title == '\0') return;
  // The title is cut to width - 2 characters so that, with its two blanks, it fits the interior.
  // For example, width 20 and title "ABC" give len 3 and s = x + 8: a blank at x + 8, the text on
  // x + 9..x + 11, and a blank at x + 12.
  const int room = std::max(width - 2, 0);
  const int len = std::min(static_cast<int>(std::strlen(title)), room);
  const int s = x + 1 + (width - 2 - len) / 2;
  PutCharOnly(ui, static_cast<int16_t>(s), y, kBlank);
  for (int i = 0; i < len; ++i)
    PutCharOnly(ui, static_cast<int16_t>(s + 1 + i), y, static_cast<uint8_t>(title[i]));
  PutCharOnly(ui, static_cast<int16_t>(s + len + 1), y, kBlank);
}

// Only attributes change, so the characters under the shadow stay visible. The shadow is two
// columns right of the frame on rows y + 1..y + height + 2, plus the row below the frame from x +
// 2. This is the extra two columns and one row that OpenWindow saves when shadow is set.
void DrawShadow(Ui& ui, int16_t x, int16_t y, int16_t width, int16_t height) {
  for (int16_t r = static_cast<int16_t>(y + 1); r <= y + height + 2; ++r) {
    PutAttrOnly(ui, static_cast<int16_t>(x + width + 2), r, kShadowAttr);
    PutAttrOnly(ui, static_cast<int16_t>(x + width + 3), r, kShadowAttr);
  }
  for (int16_t c = static_cast<int16_t>(x + 2); c <= x + width + 1; ++c)
    PutAttrOnly(ui, c, static_cast<int16_t>(y + height + 2), kShadowAttr);
}

// fill is written where no text falls, len is the text length clipped to the width, and pad is the
// number of fill cells before the text.
struct LineLayout {
  uint8_t fill = kBlank;
  const char* text = "";
  int len = 0;
  int pad = 0;
};

// line must not be null, because its first character is read. An empty string is not centred and
// lays out as blanks. For example, "~Hi" with width 10 gives text "Hi", len 2 and pad 4.
LineLayout LayOutLine(const char* line, int16_t width) {
  LineLayout l;
  const char marker = line[0];
  if (marker == '-') l.fill = kSingleHorizontal;
  if (marker == '=') l.fill = kDoubleHorizontal;
  const bool centred = marker == '~' || marker == '-' || marker == '=';
  l.text = centred ? line + 1 : line;
  l.len = std::min(static_cast<int>(std::strlen(l.text)), std::max<int>(width, 0));
  l.pad = centred ? (width - l.len) / 2 : 0;
  return l;
}

void DrawLine(Ui& ui, int16_t x, int16_t row, int16_t width, const char* line, uint8_t attr) {
  const LineLayout l = LayOutLine(line, width);
  // The join characters replace the frame's vertical edge at x and x + width + 1. They keep its
  // attribute, because only the character is written.
  if (l.fill == kDoubleHorizontal) PutCharOnly(ui, x, row, kDoubleJoinLeft);
  if (l.fill == kSingleHorizontal) PutCharOnly(ui, x, row, kSingleJoinLeft);
  for (int i = 0; i < width; ++i) {
    const int t = i - l.pad;
    const uint8_t ch = t >= 0 && t < l.len ? static_cast<uint8_t>(l.text[t]) : l.fill;
    PutChar(ui, static_cast<int16_t>(x + 1 + i), row, ch, attr);
  }
  if (l.fill == kDoubleHorizontal)
    PutCharOnly(ui, static_cast<int16_t>(x + width + 1), row, kDoubleJoinRight);
  if (l.fill == kSingleHorizontal)
    PutCharOnly(ui, static_cast<int16_t>(x + width + 1), row, kSingleJoinRight);
}

}  // namespace

int16_t OpenWindow(Ui& ui, int16_t x, int16_t y, int16_t width, int16_t height, int16_t shadow) {
  WindowRecord w;
  if (!platform::HeapCharge::Take(ui.machine.heap(), kWindowRecordBytes, w.recordCharge)) return 1;
  w.x = x;
  w.y = y;
  // The frame adds two columns and two rows; a shadow adds two more columns and one more row. For
  // example, width 10, height 5 with a shadow gives 14 x 8 cells, which is 224 bytes. Negative
  // sizes clamp to 0.
  w.columns = static_cast<int16_t>(std::max(shadow ? width + 4 : width + 2, 0));
  w.rows = static_cast<int16_t>(std::max(shadow ? height + 3 : height + 2, 0));
  const std::size_t bytes =
      static_cast<std::size_t>(w.columns) * static_cast<std::size_t>(w.rows) * 2;
  // The cells are charged only after the record. On either failure the function returns before
  // push_back, so ui.windows is unchanged.
  if (!platform::HeapCharge::Take(ui.machine.heap(), bytes, w.cellsCharge)) return 1;
  w.cells.resize(bytes);
  // The screen is copied before the record joins the stack, while the area still shows what was
  // underneath.
  SaveArea(ui, w);
  ui.windows.push_back(std::move(w));
  return 0;
}

int16_t CloseWindow(Ui& ui) {
  if (ui.windows.empty()) return 1;
  // Only the newest window is restored. Closing in stack order lets overlapping windows put back
  // exactly what each one covered.
  RestoreArea(ui, ui.windows.back());
  ui.windows.pop_back();
  return 0;
}

void DrawFrame(Ui& ui, int16_t x, int16_t y, int16_t width, int16_t height, int16_t shadow,
               const char* title, uint8_t attr) {
  DrawHorizontalEdge(ui, x, y, width, kTopLeft, kTopRight, attr);
  // The interior rows y + 1..y + height get the two vertical edges. The title is drawn last so it
  // lands on the finished top edge.
  for (int16_t r = static_cast<int16_t>(y + 1); r <= y + height; ++r) {
    PutChar(ui, x, r, kDoubleVertical, attr);
    PutChar(ui, static_cast<int16_t>(x + width + 1), r, kDoubleVertical, attr);
  }
  DrawHorizontalEdge(ui, x, static_cast<int16_t>(y + height + 1), width, kBottomLeft, kBottomRight,
                     attr);
  DrawTitle(ui, x, y, width, title);
  if (shadow) DrawShadow(ui, x, y, width, height);
}

void DrawLines(Ui& ui, int16_t x, int16_t y, int16_t width, const char* const* lines, int16_t count,
               uint8_t attr) {
  if (lines == nullptr) return;
  // Line i goes on interior row y + i + 1. Drawing stops at count lines or at the first null
  // entry, whichever comes first.
  for (int16_t i = 0; i < count && lines[i] != nullptr; ++i)
    DrawLine(ui, x, static_cast<int16_t>(y + i + 1), width, lines[i], attr);
}

}  // namespace ravex::ui
