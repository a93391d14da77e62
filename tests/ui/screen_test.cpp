/*
 * Tests drawing on the fixture's emulated text screen. PrintAt must write exactly the given number
 * of cells, cut or padded, with one attribute and without touching its neighbours. QueryScreen
 * must find the video segment for each adapter, keep its answer until forced, follow the BIOS
 * active-page offset and refuse graphics modes. The remaining tests cover writing with retrace
 * waiting, the two-tone beep, and how the colour scheme picks palette attributes. Coordinates are
 * 1-based column and row, while the fixture's Row strings are 0-based.
 */
#include "ui/screen.h"

#include <gtest/gtest.h>

#include "platform/cp866.h"
#include "ui/video_adapters.h"
#include "ui_fixture.h"

namespace ravex::ui {
namespace {

using platform::Adapter;
using platform::Memory;
using testing::UiFixture;

// Turns the CP866 result into a std::string so it can sit in the case table next to plain
// literals.
std::string Cp(std::string_view s) {
  return std::string(s);
}

TEST(PrintAtTest, WritesExactlyWidthCellsCutOrPadded) {
  struct Case {
    std::string text;
    int16_t width;
    std::string cells;
  };
  const Case cases[] = {
      {"F1=Help", 7, "F1=Help"},
      {"F1=Help", 10, "F1=Help   "},
      {Cp(CP866("Внимание!")), 4, Cp(CP866("Вним"))},
      {"", 49, std::string(49, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + std::to_string(c.width));
    UiFixture f;
    f.FillPattern();
    const auto before = f.Screen();
    // PrintAt returns the number of cells it wrote, which is always the width requested.
    EXPECT_EQ(PrintAt(f.ui, c.text, 14, 25, c.width, 0x34), c.width);
    // Column 14 is index 13 of the 0-based row string.
    EXPECT_EQ(f.tm.Row(25).substr(13, c.cells.size()), c.cells);
    for (int x = 14; x < 14 + c.width; ++x) EXPECT_EQ(f.tm.Attr(x, 25), 0x34) << x;
    // Neither neighbour is touched.
    const std::size_t left = ((24 * 80) + 12) * 2, right = ((24 * 80) + 13 + c.width) * 2;
    // Each cell is two bytes, character then attribute, and row 25 starts at cell 24*80. Left is
    // column 13; right is the cell just past the text, e.g. column 21 for width 7.
    EXPECT_EQ(f.Screen()[left], before[left]);
    EXPECT_EQ(f.Screen()[left + 1], before[left + 1]);
    EXPECT_EQ(f.Screen()[right], before[right]);
    EXPECT_EQ(f.Screen()[right + 1], before[right + 1]);
  }
}

TEST(PrintAtTest, NullTextAndNulEndTheText) {
  UiFixture f;
  // A null text draws as blanks across the whole width.
  PrintAt(f.ui, static_cast<const char*>(nullptr), 1, 1, 3, 0x1F);
  EXPECT_EQ(f.tm.Row(1).substr(0, 3), "   ");
  // The embedded NUL ends the text, and the remaining cells are padded with blanks.
  PrintAt(f.ui, std::string_view("ab\0cd", 5), 1, 2, 5, 0x1F);
  EXPECT_EQ(f.tm.Row(2).substr(0, 5), "ab   ");
}

TEST(QueryScreenTest, FindsTheBufferOfEachAdapter) {
  struct Case {
    Adapter adapter;
    uint16_t result;
    uint16_t segment;
    VideoPair primary;
  };
  // Monochrome sets the top bit, so the query returns 0x8000|80 along with the mono segment.
  const Case cases[] = {
      {Adapter::kVgaColour, 80, Memory::kColourVideoSegment, {kAdapterVga, kDisplayPs2Colour}},
      {Adapter::kMdaMono, 0x8000 | 80, Memory::kMonoVideoSegment, {kAdapterMda, kDisplayMdaMono}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.adapter));
    UiFixture f({.adapter = c.adapter});
    const VideoSystem v = IdentifyVideoSystem(f.machine().video(),
                                              f.machine().memory().BdaByte(Memory::kBdaVideoMode));
    EXPECT_EQ(v.primary, c.primary);
    EXPECT_EQ(v.secondary, VideoPair{});
    EXPECT_EQ(QueryScreen(f.ui, 0), c.result);
    EXPECT_EQ(f.ui.screen.buffer, (platform::FarPtr{c.segment, 0}));
    EXPECT_FALSE(f.ui.screen.retraceWait);
    // Drawing lands where the adapter shows it.
    PrintAt(f.ui, "X", 80, 25, 1, 0x70);
    EXPECT_EQ(f.tm.Char(80, 25), 'X');
    EXPECT_EQ(f.tm.Attr(80, 25), 0x70);
  }
}

TEST(QueryScreenTest, CachedUntilForced) {
  UiFixture f;
  auto& memory = f.machine().memory();
  // Linear address of the BIOS data-area video-mode byte.
  const uint32_t mode = Memory::kBiosData.Linear() + Memory::kBdaVideoMode;
  EXPECT_EQ(QueryScreen(f.ui, 0), 80);
  memory.SetByte(mode, 0x12);  // graphics: only a new query can see it
  EXPECT_EQ(QueryScreen(f.ui, 0), 80);
  // A forced query (1) reads the mode again and sees graphics.
  EXPECT_EQ(QueryScreen(f.ui, 1), kNotTextMode);
  memory.SetByte(mode, 0x03);
  // The not-text answer is now cached too, and stays until the next forced query.
  EXPECT_EQ(QueryScreen(f.ui, 0), kNotTextMode);
  EXPECT_EQ(QueryScreen(f.ui, 1), 80);
}

TEST(QueryScreenTest, UsesTheActivePageOffset) {
  UiFixture f;
  // A page offset of 0x1000 sends drawing to the active page, away from page 0, which the
  // fixture's text view shows.
  f.machine().memory().SetWord(Memory::kBiosData.Linear() + Memory::kBdaPageOffset, 0x1000);
  PrintAt(f.ui, "P", 1, 1, 1, 0x07);
  // 0xB8000 is the linear start of the colour segment; column 1, row 1 is offset 0 within the
  // page.
  EXPECT_EQ(f.machine().memory().Byte(0xB8000 + 0x1000), 'P');
  EXPECT_NE(f.tm.Char(1, 1), 'P');
}

TEST(QueryScreenTest, GraphicsModeDrawsNothing) {
  UiFixture f;
  f.machine().memory().SetByte(Memory::kBiosData.Linear() + Memory::kBdaVideoMode, 0x12);
  const auto before = f.Screen();
  // The dword at address 0 is the first interrupt vector; the query must leave it as it was.
  const auto vectors = f.machine().memory().Dword(0u);
  EXPECT_EQ(QueryScreen(f.ui, 0), kNotTextMode);
  PrintAt(f.ui, "text", 1, 1, 10, 0x1F);
  // Not a single byte of the screen may change in graphics mode.
  EXPECT_EQ(f.Screen(), before);
  EXPECT_EQ(f.machine().memory().Dword(0u), vectors);
}

TEST(PutCellTest, RetraceWaitStillWritesEveryByte) {
  UiFixture f;
  QueryScreen(f.ui, 0);
  // Set after the query, because the query sets this flag from the adapter.
  f.ui.screen.retraceWait = true;
  PrintAt(f.ui, "CGA", 5, 5, 4, 0x4E);
  // Width 4 for three letters pads one blank, so the write completes even while waiting for
  // retrace.
  EXPECT_EQ(f.tm.Row(5).substr(4, 4), "CGA ");
  EXPECT_EQ(f.tm.Attr(8, 5), 0x4E);
}

TEST(BeepTest, SoundsTwoTonesThenStops) {
  UiFixture f;
  Beep(f.ui);
  // Two tones, then 0 to silence the speaker, with 12 ms of delay in all.
  EXPECT_EQ(f.tm.speaker().tones, (std::vector<uint16_t>{500, 1500, 0}));
  EXPECT_EQ(f.tm.clock().delayedMs, 12u);
}

TEST(ColourTest, PaletteFollowsTheScheme) {
  UiFixture f;
  // In the default scheme, palette entries 1 and 8 give these attributes.
  EXPECT_EQ(f.ui.Colour(1), 0x4E);
  EXPECT_EQ(f.ui.Colour(8), 0x4F);
  f.ui.colourScheme = kMonochromeScheme;
  EXPECT_EQ(f.ui.Colour(1), 0x07);
  EXPECT_EQ(f.ui.Colour(8), 0x8F);
  // Under the monochrome scheme, indices past the palette and negative ones both fall back to
  // 0x07.
  EXPECT_EQ(f.ui.Colour(14), 0x07);
  EXPECT_EQ(f.ui.Colour(-1), 0x07);
}

}  // namespace
}  // namespace ravex::ui
