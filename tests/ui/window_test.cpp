/*
 * Tests for saving and restoring the screen under windows, and for the frames and text lines drawn
 * inside them. OpenWindow keeps each window's covered cells on the heap, and CloseWindow puts back
 * the newest one. Most cases begin with FillPattern and compare whole screens, so any stray write
 * or wrong restore shows. A window test ends once the screen and the heap count match what they
 * were before OpenWindow.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include "platform/cp866.h"
#include "ui/screen.h"
#include "ui_fixture.h"

namespace ravex::ui {
namespace {

using testing::UiFixture;

// The double-line frame characters, as CP866 bytes.
constexpr uint8_t kTopLeft = 0xC9, kHorizontal = 0xCD, kTopRight = 0xBB, kVertical = 0xBA,
                  kBottomLeft = 0xC8, kBottomRight = 0xBC;

// Scribbles over a rectangle so that a restore has something to undo.
void Scribble(UiFixture& f, int16_t x, int16_t y, int16_t columns, int16_t rows) {
  for (int16_t r = 0; r < rows; ++r)
    PrintAt(f.ui, "", x, static_cast<int16_t>(y + r), columns, 0x66);
}

TEST(WindowTest, SavedAreaFollowsTheShadowRule) {
  struct Case {
    int16_t x, y, width, height, shadow;
    int16_t columns, rows;
  };
  // The saved rectangle is the frame plus two columns and one row when there is a shadow. For 64x9
  // that is 66x11 without a shadow and 68x12 with one. A 78x23 window without a shadow covers the
  // whole 80x25 screen.
  const Case cases[] = {
      {8, 3, 64, 9, 1, 68, 12},
      {8, 3, 64, 9, 0, 66, 11},
      {1, 1, 78, 23, 0, 80, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height
                                      << " shadow " << c.shadow);
    UiFixture f;
    f.FillPattern();
    const auto before = f.Screen();
    const uint64_t heapBefore = f.machine().heap().InUse();
    ASSERT_EQ(OpenWindow(f.ui, c.x, c.y, c.width, c.height, c.shadow), 0);
    ASSERT_EQ(f.ui.windows.size(), 1u);
    EXPECT_EQ(f.ui.windows.back().columns, c.columns);
    EXPECT_EQ(f.ui.windows.back().rows, c.rows);
    // The heap grows by one record plus two bytes per saved cell. For 68x12 that is
    // kWindowRecordBytes + 1632.
    EXPECT_EQ(f.machine().heap().InUse() - heapBefore,
              kWindowRecordBytes + static_cast<uint64_t>(c.columns * c.rows * 2));
    // Overwrites exactly the saved area, so the comparison below fails unless every saved cell is
    // restored.
    Scribble(f, c.x, c.y, c.columns, c.rows);
    EXPECT_EQ(CloseWindow(f.ui), 0);
    EXPECT_EQ(f.Screen(), before);
    EXPECT_EQ(f.machine().heap().InUse(), heapBefore);
  }
}

TEST(WindowTest, NestedWindowsCloseNewestFirst) {
  UiFixture f;
  f.FillPattern();
  struct Geometry {
    int16_t x, y, width, height, shadow;
  };
  // The first window covers the full screen, so the two inner ones nest inside a saved area.
  const Geometry windows[] = {{1, 1, 78, 23, 0}, {10, 5, 40, 10, 1}, {20, 8, 30, 12, 1}};
  std::vector<testing::ScreenBytes> screens;
  for (const Geometry& w : windows) {
    screens.push_back(f.Screen());
    ASSERT_EQ(OpenWindow(f.ui, w.x, w.y, w.width, w.height, w.shadow), 0);
    DrawFrame(f.ui, w.x, w.y, w.width, w.height, w.shadow, "T", 0x4E);
  }
  // Each close must restore the screen as it was just before the matching open, newest first.
  for (int i = 2; i >= 0; --i) {
    EXPECT_EQ(CloseWindow(f.ui), 0);
    EXPECT_EQ(f.Screen(), screens[static_cast<std::size_t>(i)]) << "after closing window " << i;
  }
  // With no window left, CloseWindow returns 1 and leaves the screen alone.
  EXPECT_EQ(CloseWindow(f.ui), 1);
  EXPECT_EQ(f.Screen(), screens[0]);
}

TEST(WindowTest, OpenFailsWithoutHeapAndLeavesNothing) {
  // No room for the record, and room for the record but not its cells.
  for (uint64_t budget : {uint64_t{0}, uint64_t{kWindowRecordBytes},
                          uint64_t{kWindowRecordBytes + 68 * 12 * 2 - 1}}) {
    SCOPED_TRACE(budget);
    UiFixture f;
    f.FillPattern();
    const auto before = f.Screen();
    const uint64_t heapBefore = f.machine().heap().InUse();
    f.LimitHeap(budget);
    // The last budget is one byte short of record plus 68*12*2 cells. Even then nothing stays
    // allocated and no cell changes.
    EXPECT_EQ(OpenWindow(f.ui, 8, 3, 64, 9, 1), 1);
    EXPECT_TRUE(f.ui.windows.empty());
    EXPECT_EQ(f.machine().heap().InUse(), heapBefore);
    EXPECT_EQ(f.Screen(), before);
    EXPECT_EQ(CloseWindow(f.ui), 1);
  }
}

TEST(DrawFrameTest, FrameTitleAndShadow) {
  UiFixture f;
  f.FillPattern();
  const auto before = f.Screen();
  DrawFrame(f.ui, 10, 7, 60, 5, 1, "Help", 0x4E);
  // Top edge with the title between blanks at columns 38 and 43.
  EXPECT_EQ(static_cast<uint8_t>(f.tm.Char(10, 7)), kTopLeft);
  // The right border is at x + width + 1 = 71, and the bottom edge is at y + height + 1 = 13.
  EXPECT_EQ(static_cast<uint8_t>(f.tm.Char(37, 7)), kHorizontal);
  // The interior spans columns 11..70, which is 60 cells. " Help " takes 6 of them, so 27 are left
  // on each side and the title sits at columns 38..43. Row is zero-based, so index 37 is column
  // 38.
  EXPECT_EQ(f.tm.Row(7).substr(37, 6), " Help ");
  EXPECT_EQ(static_cast<uint8_t>(f.tm.Char(44, 7)), kHorizontal);
  EXPECT_EQ(static_cast<uint8_t>(f.tm.Char(71, 7)), kTopRight);
  for (int x = 10; x <= 71; ++x) EXPECT_EQ(f.tm.Attr(x, 7), 0x4E) << x;
  for (int y = 8; y <= 12; ++y) {
    EXPECT_EQ(static_cast<uint8_t>(f.tm.Char(10, y)), kVertical);
    EXPECT_EQ(static_cast<uint8_t>(f.tm.Char(71, y)), kVertical);
    // The interior is left alone.
    const std::size_t inner = static_cast<std::size_t>(((y - 1) * 80 + 10) * 2);
    EXPECT_EQ(f.Screen()[inner], before[inner]);
    EXPECT_EQ(f.Screen()[inner + 1], before[inner + 1]);
  }
  EXPECT_EQ(static_cast<uint8_t>(f.tm.Char(10, 13)), kBottomLeft);
  EXPECT_EQ(static_cast<uint8_t>(f.tm.Char(40, 13)), kHorizontal);
  EXPECT_EQ(static_cast<uint8_t>(f.tm.Char(71, 13)), kBottomRight);
  // Shadow: two columns right of the frame from row 8 to 14, and row 14 from
  // column 12; only attributes change.
  auto shadowed = [](int x, int y) {
    // The shadow is columns 72..73 on rows 8..14, plus row 14 from column 12 to column 71.
    return ((x == 72 || x == 73) && y >= 8 && y <= 14) || (y == 14 && x >= 12 && x <= 71);
  };
  for (int y = 7; y <= 15; ++y) {
    for (int x = 9; x <= 75; ++x) {
      const std::size_t at = static_cast<std::size_t>(((y - 1) * 80 + x - 1) * 2);
      // Only cells outside the frame are checked here. Their characters must be unchanged, and
      // their attributes become kShadowAttr exactly where the shadow lies.
      if (x >= 10 && x <= 71 && y <= 13) continue;  // the frame itself
      EXPECT_EQ(f.Screen()[at], before[at]) << x << "," << y;
      EXPECT_EQ(f.Screen()[at + 1], shadowed(x, y) ? kShadowAttr : before[at + 1]) << x << "," << y;
    }
  }
}

TEST(DrawFrameTest, TitleIsCutAndCentred) {
  struct Case {
    const char* title;
    std::string topRow;  // columns 1..12 of a frame at column 1, width 10
  };
  const std::string h(1, static_cast<char>(kHorizontal));
  const std::string l(1, static_cast<char>(kTopLeft)), r(1, static_cast<char>(kTopRight));
  // The interior is 10 cells. "ABC" padded to " ABC " leaves 5 cells, split 2 on the left and 3 on
  // the right. A 12-character title is cut to 8 so that, with its two blanks, it fills the
  // interior. An empty or null title draws a plain edge.
  const Case cases[] = {
      {"ABCDEFGHIJKL", l + " ABCDEFGH " + r},        // cut to width - 2
      {"ABC", l + h + h + " ABC " + h + h + h + r},  // odd slack: nearer the left
      {"", l + h + h + h + h + h + h + h + h + h + h + r},
      {nullptr, l + h + h + h + h + h + h + h + h + h + h + r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title ? c.title : "(null)");
    UiFixture f;
    DrawFrame(f.ui, 1, 1, 10, 1, 0, c.title, 0x1F);
    EXPECT_EQ(f.tm.Row(1).substr(0, 12), c.topRow);
  }
}

TEST(DrawLinesTest, MarkersCentreAndDrawSeparators) {
  const std::string single(1, '\xC4'), dbl(1, '\xCD');
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    const char* line;
    std::string row;  // columns 1..12: left border, interior of 10, right border
  };
  // Line text goes in row y + 1, columns 2..11. "~" centres the text: "abc" leaves 7 cells, so 3
  // go on the left. "-" and "=" draw a single or double separator with junctions at both borders,
  // centring any text in it. "-ab" gets 4 line cells on each side. Text longer than 10 is cut,
  // with or without "~".
  const Case cases[] = {
      {"~abc", "|   abc    |"},
      {"~abcd", "|   abcd   |"},
      {"abc", "|abc       |"},
      {"  abc", "|  abc     |"},
      {"abcdefghijklm", "|abcdefghij|"},
      {"~abcdefghijklm", "|abcdefghij|"},
      {"", "|          |"},
      {"-", "\xC7" + times(single, 10) + "\xB6"},
      {"=", "\xCC" + times(dbl, 10) + "\xB9"},
      {"-ab", "\xC7" + times(single, 4) + "ab" + times(single, 4) + "\xB6"},
      {"=abc", "\xCC" + times(dbl, 3) + "abc" + times(dbl, 4) + "\xB9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    UiFixture f;
    // Border cells in attribute 0x4E, so the checks below can tell whether DrawLines touched their
    // attributes.
    PrintAt(f.ui, "|          |", 1, 2, 12, 0x4E);
    const char* lines[] = {c.line};
    DrawLines(f.ui, 1, 1, 10, lines, 1, 0x1B);
    EXPECT_EQ(f.tm.Row(2).substr(0, 12), c.row);
    for (int x = 2; x <= 11; ++x) EXPECT_EQ(f.tm.Attr(x, 2), 0x1B) << x;
    // Junctions change the character only.
    EXPECT_EQ(f.tm.Attr(1, 2), 0x4E);
    EXPECT_EQ(f.tm.Attr(12, 2), 0x4E);
  }
}

TEST(DrawLinesTest, StopsAtTheCountOrANullEntry) {
  UiFixture f;
  f.FillPattern();
  const auto before = f.Screen();
  const char* lines[] = {"one", "two", nullptr, "four"};
  DrawLines(f.ui, 1, 1, 10, lines, 4, 0x1B);
  EXPECT_EQ(f.tm.Row(2).substr(1, 10), "one       ");
  EXPECT_EQ(f.tm.Row(3).substr(1, 10), "two       ");
  const auto after = f.Screen();
  // Byte 3*160 is the start of row 4. Nothing from there on may change, because the null entry
  // stops drawing after two lines even though the count is 4.
  EXPECT_TRUE(std::equal(after.begin() + 3 * 160, after.end(), before.begin() + 3 * 160));
  // A count of 1 draws only "one", in row 11.
  DrawLines(f.ui, 1, 10, 10, lines, 1, 0x1B);
  EXPECT_EQ(f.tm.Row(11).substr(1, 10), "one       ");
  const auto last = f.Screen();
  // Row 12 (bytes 11*160 to 12*160) must be untouched.
  EXPECT_TRUE(
      std::equal(last.begin() + 11 * 160, last.begin() + 12 * 160, before.begin() + 11 * 160));
}

}  // namespace
}  // namespace ravex::ui
