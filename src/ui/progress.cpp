/*
 * Draws the progress screen of table creation and updating as three shadowed windows placed by the
 * layout table. They hold the recent file names, the percentage with its bar, and an explanation.
 * OpenProgressScreen resets ui.progress, opens and draws them; AddRecentFile and UpdateProgress
 * then feed it file by file. CloseProgressScreen closes the three newest windows, so nothing may
 * stay open above them. OpenTransferAnalysisWindow opens a separate fourth window.
 */
#include "ui/progress.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "ui/resource_ids.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace ravex::ui {

namespace {

constexpr uint8_t kBarEmpty = 0xB1;  // ▒
constexpr uint8_t kBarFull = 0xDB;   // █
// Text block indexes; the title block holds one title line per mode.
constexpr int16_t kTitleBlock = 0;
constexpr int16_t kCreatingBlock = 1;
constexpr int16_t kUpdatingBlock = 2;
constexpr int16_t kTransferBlock = 3;

struct Box {
  int16_t width, x, y, height;
};

// The geometry lives in the layout table: width, column, row, height.
Box LayoutBox(int16_t first) {
  // Four entries from first: the recent box reads entries 4 to 7, the percent box 9 to 12, the
  // transfer box 15 to 18.
  return {GetLayoutValue(first), GetLayoutValue(static_cast<int16_t>(first + 1)),
          GetLayoutValue(static_cast<int16_t>(first + 2)),
          GetLayoutValue(static_cast<int16_t>(first + 3))};
}
Box ExplanationBox() {
  return LayoutBox(0);
}
Box RecentBox() {
  return LayoutBox(4);
}
Box PercentBox() {
  return LayoutBox(9);
}
Box TransferBox() {
  return LayoutBox(15);
}
int16_t NameIndent() {
  return GetLayoutValue(8);
}
int16_t BarLength() {
  return GetLayoutValue(13);
}
int16_t BarColumn() {
  return GetLayoutValue(14);
}
// The second row inside the percentage window's top border.
int16_t BarRow() {
  return static_cast<int16_t>(PercentBox().y + 2);
}

int16_t Open(Ui& ui, const Box& b) {
  return OpenWindow(ui, b.x, b.y, b.width, b.height, 1);
}

void Frame(Ui& ui, const Box& b, int16_t colour) {
  DrawFrame(ui, b.x, b.y, b.width, b.height, 1, nullptr, ui.Colour(colour));
}

// Opens the windows in order; on a failure closes those already open.
int16_t OpenWindows(Ui& ui) {
  const Box boxes[] = {RecentBox(), PercentBox(), ExplanationBox()};
  for (int opened = 0; opened < 3; ++opened) {
    if (Open(ui, boxes[opened]) != 0) {
      while (opened-- > 0) CloseWindow(ui);
      return 1;
    }
  }
  return 0;
}

void DrawExplanation(Ui& ui, int16_t mode) {
  const Box b = ExplanationBox();
  const char* title = GetTextBlockLine(kTitleBlock, mode == kProgressCreate ? 1 : 0);
  const auto length = static_cast<int16_t>(std::strlen(title));
  // Centred in the top border: width 40 and a 10-character title start at x + 16.
  PrintAt(ui, title, static_cast<int16_t>(b.x + (b.width - length) / 2 + 1), b.y, length,
          ui.Colour(kPaletteWindow));
  const int16_t block = mode == kProgressCreate ? kCreatingBlock : kUpdatingBlock;
  DrawLines(ui, b.x, b.y, b.width, GetTextBlock(block), GetTextBlockLineCount(block),
            ui.Colour(kPaletteWindowText));
}

void DrawEmptyPercentWindow(Ui& ui) {
  const Box b = PercentBox();
  // Each interior row is printed with empty text over the full width before the empty bar is
  // drawn.
  for (int16_t r = 1; r <= b.height; ++r)
    PrintAt(ui, "", static_cast<int16_t>(b.x + 1), static_cast<int16_t>(b.y + r), b.width,
            ui.Colour(kPaletteWindow));
  PrintAt(ui, std::string(static_cast<std::size_t>(BarLength()), static_cast<char>(kBarEmpty)),
          BarColumn(), BarRow(), BarLength(), ui.Colour(kPaletteWindow));
}

// " Обpаботано 52% " centred in the top border of the percentage window.
// Written for every record of a merge, so it is put together in place.
void WritePercentage(Ui& ui, uint64_t percent) {
  const Box b = PercentBox();
  const std::string_view prefix = GetString(kStringProcessed);
  char cells[96];
  // The prefix is cut to 72 bytes, leaving 24 for the digits, '%' and blank; a uint64_t has at
  // most 20 digits, so these always fit.
  const std::size_t kept = std::min(prefix.size(), sizeof cells - 24);
  std::memcpy(cells, prefix.data(), kept);
  char* end = std::to_chars(cells + kept, cells + sizeof cells, percent).ptr;
  *end++ = '%';
  *end++ = ' ';
  const std::string_view text(cells, static_cast<std::size_t>(end - cells));
  const auto length = static_cast<int16_t>(text.size());
  PrintAt(ui, text, static_cast<int16_t>(b.x + (b.width - length) / 2 + 1), b.y, length,
          ui.Colour(kPaletteWindow));
}

void DrawRecentFiles(Ui& ui) {
  const Box b = RecentBox();
  const auto column = static_cast<int16_t>(b.x + 1);
  const uint8_t attr = ui.Colour(kPaletteWindowText);
  const ProgressState& p = ui.progress;
  for (std::size_t i = 0; i < kRecentFiles; ++i) {
    const auto row = static_cast<int16_t>(b.y + 1 + i);
    // A slot below 0 holds no name yet, and its whole row is blanked.
    if (p.slots[i] < 0) {
      PrintAt(ui, "", column, row, b.width, attr);
      continue;
    }
    // The indent is blanked first, and the name fills the rest of the row.
    PrintAt(ui, "", column, row, NameIndent(), attr);
    PrintAt(ui, p.names[static_cast<std::size_t>(p.slots[i])],
            static_cast<int16_t>(column + NameIndent()), row,
            static_cast<int16_t>(b.width - NameIndent()), attr);
  }
}

void ResetProgress(ProgressState& p, uint32_t totalA, uint32_t totalB) {
  p.totalA = totalA;
  p.totalB = totalB;
  p.bytesDone = p.doneB = 0;
  p.barFilled = 0;
  // Every slot at -1 empties the list; lastBuffer -1 sends the first name to buffer 0.
  p.slots.fill(-1);
  p.lastBuffer = -1;
}

void GrowBar(Ui& ui, double done, double total) {
  ProgressState& p = ui.progress;
  // Cells in proportion, capped at the bar length: a 50-cell bar with 300 done of 1000 gives 15.
  const auto cells =
      static_cast<int16_t>(std::min<double>(BarLength() * done / total, BarLength()));
  // The bar only grows; a smaller count leaves it as drawn.
  if (cells <= p.barFilled) return;
  p.barFilled = cells;
  PrintAt(ui, std::string(static_cast<std::size_t>(cells), static_cast<char>(kBarFull)),
          BarColumn(), BarRow(), cells, ui.Colour(kPaletteWindow));
}

}  // namespace

int16_t OpenProgressScreen(Ui& ui, uint32_t totalA, uint32_t totalB, int16_t mode) {
  ResetProgress(ui.progress, totalA, totalB);
  if (OpenWindows(ui) != 0) return 1;
  Frame(ui, RecentBox(), kPaletteWindow);
  Frame(ui, PercentBox(), kPaletteWindow);
  Frame(ui, ExplanationBox(), kPaletteWindowAccent);
  DrawExplanation(ui, mode);
  // Only the other modes blank the recent list and put the analysing text on its last interior
  // row.
  if (mode != kProgressCreate) {
    ClearRecentFiles(ui);
    const Box b = RecentBox();
    PrintAt(ui, GetString(kStringAnalysingTables), static_cast<int16_t>(b.x + 1 + NameIndent()),
            static_cast<int16_t>(b.y + b.height), static_cast<int16_t>(b.width - NameIndent()),
            ui.Colour(kPaletteWindowText));
  }
  DrawEmptyPercentWindow(ui);
  WritePercentage(ui, 0);
  return 0;
}

int16_t AddRecentFile(Ui& ui, std::string_view name, uint32_t size) {
  ProgressState& p = ui.progress;
  p.bytesDone += size;
  // Names go round a ring of kRecentFiles buffers, each new name overwriting the oldest.
  p.lastBuffer = static_cast<int8_t>((p.lastBuffer + 1) % static_cast<int>(kRecentFiles));
  const auto buffer = static_cast<std::size_t>(p.lastBuffer);
  p.names[buffer] = std::string(name.substr(0, kRecentNameBytes - 1));
  // slots lists buffers oldest first; rotating left drops the oldest and appends the newest, which
  // is drawn on the bottom row.
  std::rotate(p.slots.begin(), p.slots.begin() + 1, p.slots.end());
  p.slots.back() = p.lastBuffer;
  DrawRecentFiles(ui);
  return 0;
}

void UpdateProgress(Ui& ui, uint32_t remaining, int16_t mode) {
  ProgressState& p = ui.progress;
  // A remaining amount above the total is no progress at all.
  if (remaining != 0) p.doneB = remaining <= p.totalB ? p.totalB - remaining : 0;
  double done = p.bytesDone;
  double total = p.totalA;
  // Creation measures file bytes against totalA alone; other modes add the B counts to both.
  if (mode != kProgressCreate) {
    done += p.doneB;
    total += p.totalB;
  }
  // Nothing to measure against (also creating with no file bytes at all).
  if (total == 0) {
    WritePercentage(ui, 0);
    return;
  }
  GrowBar(ui, done, total);
  // 250 done of 1000 writes 25%, the fraction cut toward zero.
  WritePercentage(ui, static_cast<uint64_t>(done * 100 / total));
}

void ClearRecentFiles(Ui& ui) {
  const Box b = RecentBox();
  for (int16_t r = 1; r <= b.height; ++r)
    PrintAt(ui, "", static_cast<int16_t>(b.x + 1), static_cast<int16_t>(b.y + r), b.width,
            ui.Colour(kPaletteWindow));
}

void CloseProgressScreen(Ui& ui) {
  // Closes the three windows opened by OpenProgressScreen, newest first.
  for (int i = 0; i < 3; ++i) CloseWindow(ui);
}

int16_t OpenTransferAnalysisWindow(Ui& ui) {
  const Box b = TransferBox();
  // On success the window stays open for the caller to close.
  if (Open(ui, b) != 0) return 1;
  Frame(ui, b, kPaletteWindowAccent);
  DrawLines(ui, b.x, b.y, b.width, GetTextBlock(kTransferBlock),
            GetTextBlockLineCount(kTransferBlock), ui.Colour(kPaletteWindowText));
  return 0;
}

}  // namespace ravex::ui
