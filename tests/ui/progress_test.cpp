/*
 * Tests the progress screen. OpenProgressScreen opens three windows, with a title chosen by mode,
 * a list of recent file names and a percentage with a 36-cell bar. CloseProgressScreen must
 * restore the screen and the heap. Between the two, AddRecentFile scrolls names into the list and
 * adds their sizes to the work done. UpdateProgress turns those sizes, the remaining count and the
 * totals given at opening into bar length and percentage. Opening returns 0, or 1 when memory runs
 * out, and then nothing stays open.
 */
#include "ui/progress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text_helpers.h"
#include "ui/resources.h"
#include "ui/window.h"
#include "ui_fixture.h"

namespace ravex::ui {
namespace {

using testing::UiFixture;

// The bar occupies row 21 from column 23, and each cell holds one of these two bytes.
constexpr uint8_t kBarEmpty = 0xB1;
constexpr uint8_t kBarFull = 0xDB;

// Counts full cells from the bar's first cell, stopping at the first other byte or at 36.
int FilledCells(UiFixture& f) {
  int n = 0;
  while (n < 36 && static_cast<uint8_t>(f.tm.Char(23 + n, 21)) == kBarFull) ++n;
  return n;
}

// " Обpаботано 52% " as it stands centred in the percentage window's border.
std::string PercentText(int percent) {
  return std::string(GetString(23)) + std::to_string(percent) + "% ";
}

std::string ShownPercent(UiFixture& f, int percent) {
  const std::string text = PercentText(percent);
  // The percentage text is centred in a 40-column window that starts at column 20. Row() indexes
  // from 0, hence at - 1.
  const int at = 20 + (40 - testing::Len(text)) / 2 + 1;
  return f.tm.Row(19).substr(static_cast<std::size_t>(at - 1), text.size());
}

TEST(ProgressScreenTest, OpensThreeWindowsAndClosesThemAll) {
  for (int16_t mode : {kProgressUpdate, kProgressCreate}) {
    SCOPED_TRACE(mode);
    UiFixture f;
    f.FillPattern();
    const auto before = f.Screen();
    const uint64_t heap = f.machine().heap().InUse();
    ASSERT_EQ(OpenProgressScreen(f.ui, 1000, 500, mode), 0);
    EXPECT_EQ(f.ui.windows.size(), 3u);

    // The title is line mode of text block 0, centred in the 70-column frame that starts at column
    // 5.
    const char* title = GetTextBlockLine(0, mode);
    const int titleAt = 5 + (70 - static_cast<int>(std::strlen(title))) / 2 + 1;
    EXPECT_EQ(f.tm.Row(3).substr(static_cast<std::size_t>(titleAt - 1), std::strlen(title)), title);
    EXPECT_EQ(f.tm.Attr(titleAt, 3), 0x1F);
    EXPECT_EQ(static_cast<uint8_t>(f.tm.Char(5, 3)), 0xC9);
    EXPECT_EQ(f.tm.Attr(5, 3), 0x1E);
    // The explanation line comes from block 1 when creating and from block 2 when updating.
    const int16_t block = mode == kProgressCreate ? 1 : 2;
    const std::string line = GetTextBlockLine(block, 1);
    EXPECT_EQ(f.tm.Row(5).substr(5, line.size()), line);
    EXPECT_EQ(f.tm.Attr(6, 5), 0x1B);

    EXPECT_EQ(static_cast<uint8_t>(f.tm.Char(5, 12)), 0xC9);
    EXPECT_EQ(f.tm.Attr(5, 12), 0x1F);
    const std::string analysing = GetString(0);
    // Only update mode writes the analysing string into the lowest list row at 16. The list rows
    // are blank with attribute 0x1F.
    if (mode == kProgressUpdate) {
      EXPECT_EQ(f.tm.Row(16).substr(5, 1 + analysing.size()), " " + analysing);
      EXPECT_EQ(f.tm.Attr(7, 16), 0x1B);
      EXPECT_EQ(f.tm.Row(13).substr(5, 70), std::string(70, ' '));
      EXPECT_EQ(f.tm.Attr(6, 13), 0x1F);
    } else {
      EXPECT_EQ(f.tm.Row(16).find(analysing), std::string::npos);
    }

    EXPECT_EQ(f.tm.Row(20).substr(20, 40), std::string(40, ' '));
    EXPECT_EQ(f.tm.Row(21).substr(20, 2), "  ");
    EXPECT_EQ(f.tm.Row(21).substr(22, 36), std::string(36, static_cast<char>(kBarEmpty)));
    EXPECT_EQ(f.tm.Attr(23, 21), 0x1F);
    EXPECT_EQ(ShownPercent(f, 0), PercentText(0));

    CloseProgressScreen(f.ui);
    EXPECT_EQ(f.Screen(), before);
    EXPECT_TRUE(f.ui.windows.empty());
    EXPECT_EQ(f.machine().heap().InUse(), heap);
  }
}

TEST(ProgressScreenTest, BarAndPercentage) {
  struct Case {
    const char* name;
    int16_t mode;
    uint32_t totalA, totalB;
    std::vector<uint32_t> sizes;
    uint32_t remaining;
    int bar;
    int percent;
  };
  // Update mode counts sizes plus totalB - remaining against totalA + totalB. The first case gives
  // (150000 + 60000) / 400000 = 52.5%, shown as 52, and 36 × 0.525 = 18.9 cut to 18 cells. A
  // remaining of 0, or one above totalB, adds nothing. Create mode uses sizes over totalA only.
  // The percentage may pass 100, but the bar stops at 36, and a zero total shows 0.
  const Case cases[] = {
      {"updating", kProgressUpdate, 300000, 100000, {100000, 50000}, 40000, 18, 52},
      {"no news from the old table", kProgressUpdate, 300000, 100000, {150000}, 0, 13, 37},
      {"creating", kProgressCreate, 1000, 0, {250}, 0, 9, 25},
      {"creating ignores the old table", kProgressCreate, 1000, 5000, {250}, 1000, 9, 25},
      {"files grew meanwhile", kProgressCreate, 1000, 0, {600, 600}, 0, 36, 120},
      {"nothing to measure", kProgressUpdate, 0, 0, {}, 0, 0, 0},
      {"creating without file bytes", kProgressCreate, 0, 100, {20}, 50, 0, 0},
      {"more remaining than the total", kProgressUpdate, 100, 100, {50}, 500, 9, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiFixture f;
    ASSERT_EQ(OpenProgressScreen(f.ui, c.totalA, c.totalB, c.mode), 0);
    for (uint32_t size : c.sizes) AddRecentFile(f.ui, "C:\\F.EXE", size);
    UpdateProgress(f.ui, c.remaining, c.mode);
    EXPECT_EQ(FilledCells(f), c.bar);
    if (c.bar < 36) {
      EXPECT_EQ(static_cast<uint8_t>(f.tm.Char(23 + c.bar, 21)), kBarEmpty);
    }
    EXPECT_EQ(ShownPercent(f, c.percent), PercentText(c.percent));
    CloseProgressScreen(f.ui);
  }
}

TEST(ProgressScreenTest, BarGrowsOnlyWhenItGetsLonger) {
  UiFixture f;
  ASSERT_EQ(OpenProgressScreen(f.ui, 1000, 0, kProgressCreate), 0);
  AddRecentFile(f.ui, "C:\\A.EXE", 500);
  UpdateProgress(f.ui, 0, kProgressCreate);
  ASSERT_EQ(FilledCells(f), 18);
  // Mark a bar cell: the same state must not write the bar again.
  f.machine().memory().SetByte((0xB800u << 4) + ((21 - 1) * 80 + 22) * 2, 'Z');
  // The byte sits at segment 0xB800 × 16 plus (20 × 80 + 22) × 2, column 23 of row 21. It is still
  // there after the same state is updated again.
  UpdateProgress(f.ui, 0, kProgressCreate);
  EXPECT_EQ(f.tm.Char(23, 21), 'Z');
  AddRecentFile(f.ui, "C:\\B.EXE", 100);
  UpdateProgress(f.ui, 0, kProgressCreate);
  // After 600 of 1000 bytes the bar is 36 × 0.6 = 21.6, cut to 21 cells.
  EXPECT_EQ(FilledCells(f), 21);
  EXPECT_EQ(ShownPercent(f, 60), PercentText(60));
}

TEST(ProgressScreenTest, RecentFilesScrollUpOldestFirst) {
  UiFixture f;
  ASSERT_EQ(OpenProgressScreen(f.ui, 1000, 0, kProgressCreate), 0);
  const std::string longName = "C:\\" + std::string(120, 'L');
  const std::vector<std::string> names = {"C:\\ONE.EXE", "C:\\TWO.COM", "C:\\THREE.SYS",
                                          "C:\\FOUR.BAT", longName};
  auto row = [&](int r) { return f.tm.Row(r).substr(5, 70); };
  auto shown = [](const std::string& name) {
    return (" " + name + std::string(70, ' ')).substr(0, 70);
  };
  // The list holds rows 13 to 16. Each name enters at row 16 and pushes the older ones up, so
  // after five names rows 13 to 16 show names 1 to 4, and the first has scrolled away.
  AddRecentFile(f.ui, names[0], 1);
  EXPECT_EQ(row(13), std::string(70, ' '));
  EXPECT_EQ(row(15), std::string(70, ' '));
  EXPECT_EQ(row(16), shown(names[0]));
  // Row 13 carries 0x1B once a name has been added, and 0x1F again after ClearRecentFiles.
  EXPECT_EQ(f.tm.Attr(6, 13), 0x1B);
  for (std::size_t i = 1; i < names.size(); ++i) AddRecentFile(f.ui, names[i], 1);
  for (int r = 13; r <= 16; ++r) EXPECT_EQ(row(r), shown(names[static_cast<std::size_t>(r - 12)]));
  EXPECT_EQ(f.tm.Char(76, 16), static_cast<char>(0xBA)) << "a long name stops at the frame";
  ClearRecentFiles(f.ui);
  for (int r = 13; r <= 16; ++r) EXPECT_EQ(row(r), std::string(70, ' '));
  EXPECT_EQ(f.tm.Attr(6, 13), 0x1F);
  // A new screen starts with empty slots and fresh counters.
  CloseProgressScreen(f.ui);
  ASSERT_EQ(OpenProgressScreen(f.ui, 100, 0, kProgressCreate), 0);
  AddRecentFile(f.ui, names[1], 50);
  UpdateProgress(f.ui, 0, kProgressCreate);
  EXPECT_EQ(row(15), std::string(70, ' '));
  EXPECT_EQ(row(16), shown(names[1]));
  // 50 of 100 bytes shows 50%, so neither the earlier total nor the earlier sizes were carried
  // over.
  EXPECT_EQ(ShownPercent(f, 50), PercentText(50));
  CloseProgressScreen(f.ui);
}

TEST(ProgressScreenTest, WithoutMemoryNothingStaysOpen) {
  // Save areas: 74 x 7, 44 x 6 and 74 x 9 cells, each with its record.
  const uint64_t recent = 74 * 7 * 2 + kWindowRecordBytes;
  const uint64_t percent = 44 * 6 * 2 + kWindowRecordBytes;
  // The budgets allow nothing, then only the first window, then the first two, so opening fails at
  // each of the three windows in turn. Any window already opened must be closed again and its
  // memory returned.
  for (uint64_t budget : {uint64_t{0}, recent, recent + percent}) {
    SCOPED_TRACE(budget);
    UiFixture f;
    f.FillPattern();
    const auto before = f.Screen();
    const uint64_t heap = f.machine().heap().InUse();
    f.LimitHeap(budget);
    EXPECT_EQ(OpenProgressScreen(f.ui, 10, 10, kProgressUpdate), 1);
    EXPECT_TRUE(f.ui.windows.empty());
    EXPECT_EQ(f.Screen(), before);
    EXPECT_EQ(f.machine().heap().InUse(), heap);
  }
}

TEST(TransferAnalysisWindowTest, ShowsItsExplanation) {
  UiFixture f;
  f.FillPattern();
  const auto before = f.Screen();
  // The explanation window's frame runs from column 10, row 8 to column 70, row 14, with text
  // block 3 inside. It is closed with CloseWindow, and with an empty heap it returns 1 and leaves
  // nothing open.
  ASSERT_EQ(OpenTransferAnalysisWindow(f.ui), 0);
  EXPECT_EQ(static_cast<uint8_t>(f.tm.Char(10, 8)), 0xC9);
  EXPECT_EQ(f.tm.Attr(10, 8), 0x1E);
  EXPECT_EQ(static_cast<uint8_t>(f.tm.Char(70, 14)), 0xBC);
  const std::string line = GetTextBlockLine(3, 1);
  EXPECT_EQ(f.tm.Row(10).substr(10, line.size()), line);
  EXPECT_EQ(f.tm.Attr(11, 10), 0x1B);
  EXPECT_EQ(f.tm.Attr(72, 15), 0x07) << "shadow";
  CloseWindow(f.ui);
  EXPECT_EQ(f.Screen(), before);

  f.LimitHeap(0);
  EXPECT_EQ(OpenTransferAnalysisWindow(f.ui), 1);
  EXPECT_TRUE(f.ui.windows.empty());
}

}  // namespace
}  // namespace ravex::ui
