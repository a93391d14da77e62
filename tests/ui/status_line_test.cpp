/*
 * Tests the 25th row: drive and help fields, the 49-cell hint field at columns 14 to 62, free
 * memory at 65 to 69 and the clock at 72 to 79. Hint text is centred after its marker. Hints,
 * warning names and progress names share the hint field, and names are shortened to fit it.
 * DrawStatusLine starts a hold of 72 ticks, during which hints and progress names are dropped; a
 * warning name ends the hold. Each case builds a fresh fixture and sets the tick count before
 * drawing, because the hold is counted from that draw.
 */
#include "ui/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/heap.h"
#include "text_helpers.h"
#include "ui/resources.h"
#include "ui_fixture.h"

namespace ravex::ui {
namespace {

using testing::Cp;
using testing::UiFixture;

// Normal status attribute and the warning attribute used for low memory and for warning names.
constexpr uint8_t kStatus = 0x30;
constexpr uint8_t kWarning = 0x34;

// The column is 1-based, as on screen.
std::string Row25(UiFixture& f, int column, int count) {
  return f.tm.Row(25).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count));
}

// A hint as the field shows it: centred after its "~".
std::string Centred(const char* text) {
  const std::string t = text;
  std::string cells(49, ' ');
  // The start offset uses the full length, marker included: a 13-byte hint starts at (49-13)/2 =
  // 18, and its 12 shown characters follow.
  cells.replace(static_cast<std::size_t>((49 - t.size()) / 2), t.size() - 1, t.substr(1));
  return cells;
}

TEST(StatusLineTest, DrawsEveryFieldInPlace) {
  UiFixture f;
  f.FillPattern();
  f.tm.clock().ticks = 1000;
  DrawStatusLine(f.ui);
  ShowDrive(f.ui, 'D');
  const std::string row = f.tm.Row(25);
  // Drive field, then help field, each closed by a separator cell.
  EXPECT_EQ(row.substr(0, 13),
            " D: \xB3"
            "F1=Help\xB3");
  EXPECT_EQ(row.substr(13, 49), Centred(GetString(20)));
  // The memory and clock fields stay blank until they are shown.
  EXPECT_EQ(row.substr(62, 18), "\xB3      \xB3          ");
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(f.tm.Attr(column, 25), kStatus) << column;
}

TEST(StatusLineTest, FreeMemoryInThousandsWithAWarningBelow10000) {
  struct Case {
    uint64_t free;  // bytes; 0 for no budget
    std::string cells;
    uint8_t attr;
  };
  // Memory is shown in whole thousands, rounded down, so 9999 bytes shows 9K and gets the warning
  // attribute. No budget, and anything too large, both show the cap of 9999K.
  const Case cases[] = {
      {5000, "  5K ", kWarning},  {9999, "  9K ", kWarning}, {10000, " 10K ", kStatus},
      {640123, "640K ", kStatus}, {0, "9999K", kStatus},     {123456789, "9999K", kStatus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    UiFixture f;
    if (c.free != 0) f.LimitHeap(c.free);
    ShowFreeMemory(f.ui);
    EXPECT_EQ(Row25(f, 65, 5), c.cells);
    EXPECT_EQ(f.tm.Attr(65, 25), c.attr);
    EXPECT_EQ(f.tm.Attr(69, 25), c.attr);
    EXPECT_EQ(f.tm.Attr(70, 25), 0x07) << "nothing past the field";
  }
}

TEST(StatusLineTest, ClockFromTheTickCount) {
  struct Case {
    uint32_t ticks;
    const char* time;
  };
  // One tick apart crosses a second boundary. A count just below a full day's ticks shows
  // 23:59:59.
  const Case cases[] = {
      {0, "00:00:00"},
      {857688, "13:05:08"},
      {857689, "13:05:09"},
      {0x1800AE, "23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    UiFixture f;
    f.tm.clock().ticks = c.ticks;
    DrawStatusLine(f.ui);
    ShowClock(f.ui);
    EXPECT_EQ(Row25(f, 72, 8), c.time);
    EXPECT_EQ(f.tm.Attr(72, 25), kStatus);
    EXPECT_EQ(Row25(f, 80, 1), " ");
    EXPECT_EQ(Row25(f, 71, 1), " ");
  }
}

TEST(StatusLineTest, FirstHintHoldsFor72Ticks) {
  // Hint 13 shows string 15.
  const std::string end = Centred(GetString(15));  // "~Конец pаботы"
  const std::string notice = Centred(GetString(20));
  struct Case {
    uint32_t later;  // ticks after the status line was drawn
    bool shown;
  };
  // The hold ends at exactly 72 ticks after the draw.
  const Case cases[] = {{0, false}, {1, false}, {71, false}, {72, true}, {500, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.later);
    UiFixture f;
    f.tm.clock().ticks = 1000;
    DrawStatusLine(f.ui);
    f.tm.clock().ticks += c.later;
    ShowHint(f.ui, 13);
    EXPECT_EQ(Row25(f, 14, 49), c.shown ? end : notice);
    // A hint held back is dropped, not postponed.
    f.tm.clock().ticks += 100;
    // Letting ticks run shows that a hint dropped during the hold never appears later.
    f.machine().Ticks();
    EXPECT_EQ(Row25(f, 14, 49), c.shown ? end : notice);
  }
}

TEST(StatusLineTest, HintTextsAreCentredAfterTheirMarker) {
  UiFixture f;
  f.tm.clock().ticks = 1000;
  // No status line has been drawn, so no hold applies and the hint shows at once.
  ShowHint(f.ui, 13);
  // "~Конец pаботы": 13 characters with the marker, from offset 18.
  EXPECT_EQ(f.tm.Row(25).substr(13, 18), std::string(18, ' '));
  EXPECT_EQ(Row25(f, 32, 12), Cp("Конец pаботы"));
  EXPECT_EQ(f.tm.Attr(14, 25), kStatus);
  EXPECT_EQ(f.tm.Attr(62, 25), kStatus);
  EXPECT_EQ(f.tm.Attr(63, 25), 0x07);
  f.tm.clock().ticks += 100;
  ShowHint(f.ui, 0);
  EXPECT_EQ(Row25(f, 14, 49), std::string(49, ' '));
  // Hint 20 is past the hint count and -1 is negative; both are ignored.
  ShowHint(f.ui, 20);  // no such hint: nothing changes
  ShowHint(f.ui, -1);
  EXPECT_EQ(Row25(f, 14, 49), std::string(49, ' '));
}

TEST(StatusLineTest, WarningNameLiftsTheHoldForGood) {
  UiFixture f;
  f.tm.clock().ticks = 1000;
  DrawStatusLine(f.ui);
  // The warning name is drawn left-aligned in the warning attribute, and it ends the hold, so the
  // hints right after it show at once.
  ShowWarningName(f.ui, "C:\\BAD.EXE");
  EXPECT_EQ(Row25(f, 14, 49), "C:\\BAD.EXE" + std::string(39, ' '));
  EXPECT_EQ(f.tm.Attr(14, 25), kWarning);
  ShowHint(f.ui, 13);
  EXPECT_EQ(Row25(f, 14, 49), Centred(GetString(15)));
  EXPECT_EQ(f.tm.Attr(14, 25), kStatus);
  ShowHint(f.ui, 1);
  EXPECT_EQ(Row25(f, 14, 49), Centred(GetString(3)));
}

TEST(StatusLineTest, ProgressNamesObeyTheHoldAndFitTheField) {
  const std::string longName = "C:\\DOS\\UTILS\\EXTRA\\SOMEWHAT_LONGERX\\DIRECTORY\\NEWTOOL.EXE";
  struct Case {
    uint32_t later;
    std::string name;
    std::string cells;  // empty: held back
  };
  // At 10 ticks the name is held back. A 48-character name is padded by one blank and a
  // 49-character one fills the field. A longer full path is shortened to 49 cells, and a string
  // with no drive root keeps its last 49 characters.
  const Case cases[] = {
      {10, "C:\\A.COM", ""},
      {73, "C:\\A.COM", "C:\\A.COM" + std::string(41, ' ')},
      {73, "C:\\" + std::string(43, 'N') + ".E", "C:\\" + std::string(43, 'N') + ".E "},
      {73, "C:\\" + std::string(44, 'N') + ".E", "C:\\" + std::string(44, 'N') + ".E"},
      {73, longName, "C:\\DOS\\...\\SOMEWHAT_LONGERX\\DIRECTORY\\NEWTOOL.EXE"},
      // No full path to shorten: its end, where the file name is, shows.
      {73, std::string(60, 'A') + "NAME.EXE", std::string(41, 'A') + "NAME.EXE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiFixture f;
    f.tm.clock().ticks = 1000;
    DrawStatusLine(f.ui);
    const std::string before = Row25(f, 14, 49);
    f.tm.clock().ticks += c.later;
    ShowProgressName(f.ui, c.name);
    EXPECT_EQ(Row25(f, 14, 49), c.cells.empty() ? before : c.cells);
    EXPECT_EQ(f.tm.Attr(14, 25), kStatus);
  }
}

}  // namespace
}  // namespace ravex::ui
