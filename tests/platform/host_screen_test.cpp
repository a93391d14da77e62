// What the host shows: the headless screen dump, the terminal's cell looks
// and its changed-cells mirror.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/cp866.h"
#include "platform/host/headless_display.h"
#include "platform/host/terminal_cells.h"
#include "platform/memory.h"

namespace ravex::platform::host {
namespace {

constexpr uint16_t kColour = Memory::kColourVideoSegment;

// Writes text cells as a text-mode adapter lays them out: two bytes per cell, character then
// attribute, 80 cells per row, at segment times 16 plus the cell offset. For row 24, column 78 the
// offset is (24*80+78)*2 = 3996. Text running past column 79 continues on the next row.
void Put(Memory& m, uint16_t segment, int row, int col, std::string_view cp866, uint8_t attr) {
  for (std::size_t i = 0; i < cp866.size(); ++i) {
    const uint32_t at = (uint32_t{segment} << 4) +
                        static_cast<uint32_t>((row * 80 + col + static_cast<int>(i)) * 2);
    m.SetByte(at, static_cast<uint8_t>(cp866[i]));
    m.SetByte(at + 1, attr);
  }
}

// Fills all 25 rows with spaces on attribute 0x07, so each test starts from known cells.
void Blank(Memory& m, uint16_t segment) {
  for (int r = 0; r < 25; ++r) Put(m, segment, r, 0, std::string(80, ' '), 0x07);
}

// Splits at each newline. A final newline gives no empty last element, so a dump's 26 lines count
// as 26.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The dump holds 25 rows of 80 cells converted from CP866 to UTF-8, then a rule of 80 equals
// signs, and ends in a newline. Attributes such as 0x4E leave no mark, and trailing blanks are
// kept.
TEST(HostScreenDump, RowsInUtf8ThenARuleOfEquals) {
  Memory m;
  Blank(m, kColour);
  Put(m, kColour, 0, 0, CP866("╔═ Внимание! ═╗"), 0x4E);
  Put(m, kColour, 24, 78, std::string("\x00\xB0", 2), 0x07);
  Put(m, kColour, 12, 5, "\x01\x7f", 0x07);
  const std::string dump = FormatScreenDump(m, kColour);
  ASSERT_EQ(dump.back(), '\n');
  const auto lines = Lines(dump);
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[0], "╔═ Внимание! ═╗" + std::string(65, ' '));
  EXPECT_EQ(lines[12], std::string(5, ' ') + "☺⌂" + std::string(73, ' '));
  EXPECT_EQ(lines[24], std::string(78, ' ') + " ░");  // a zero byte shows as a blank
  EXPECT_EQ(lines[25], std::string(80, '='));
  for (int r = 1; r < 24; ++r) {
    if (r == 12) continue;
    EXPECT_EQ(lines[static_cast<std::size_t>(r)], std::string(80, ' ')) << r;
  }
}

TEST(HostScreenDump, MonochromeAdapterIsReadAtB000) {
  Memory m;
  Blank(m, Memory::kMonoVideoSegment);
  Put(m, Memory::kMonoVideoSegment, 3, 0, "MONO", 0x07);
  Put(m, kColour, 3, 0, "COLR", 0x07);
  // The colour buffer holds COLR on the same row, so reading MONO shows that the segment argument
  // picks the buffer.
  EXPECT_EQ(Lines(FormatScreenDump(m, Memory::kMonoVideoSegment))[3].substr(0, 4), "MONO");
}

class TempFile {
 public:
  // The name carries the process id, so test processes running at once use different files; a file
  // left by an earlier run is removed first.
  TempFile()
      : path_(std::filesystem::temp_directory_path() /
              ("ravex-dump-" + std::to_string(::getpid()) + ".txt")) {
    std::filesystem::remove(path_);
  }
  ~TempFile() { std::filesystem::remove(path_); }
  // O_APPEND makes each dump land after the previous one, so the file holds every dump in order.
  int OpenForAppend() const { return ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600); }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path path_;
};

// A Present with false writes nothing; one with true writes a dump, and Finish writes the last
// one. Two dumps of 26 lines make 52, and the false Present after "last " adds none.
TEST(HostHeadlessDisplay, DumpsAtKeyWaitsAndAtTheEndOnly) {
  TempFile file;
  Memory m;
  Blank(m, kColour);
  {
    HeadlessDisplay display(file.OpenForAppend());
    display.Present(m, kColour, false);
    EXPECT_EQ(file.Read(), "");
    Put(m, kColour, 0, 0, "first", 0x07);
    display.Present(m, kColour, true);
    Put(m, kColour, 0, 0, "last ", 0x07);
    display.Present(m, kColour, false);
    display.Finish(m, kColour);
    display.Restore();
  }
  const auto lines = Lines(file.Read());
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0].substr(0, 5), "first");
  EXPECT_EQ(lines[26].substr(0, 5), "last ");
  EXPECT_EQ(lines[51], std::string(80, '='));
}

// The mirror compares each cell with its remembered copy. The first Update draws all 25*80 = 2000
// cells, an unchanged screen draws none, and a change in either byte redraws only that cell, in
// row order.
TEST(HostTerminalCells, MirrorSendsOnlyChangedCells) {
  std::array<uint8_t, ScreenMirror::kBytes> cells{};
  ScreenMirror mirror;
  std::vector<std::tuple<int, int, uint8_t, uint8_t>> drawn;
  auto draw = [&](int r, int c, uint8_t ch, uint8_t attr) { drawn.emplace_back(r, c, ch, attr); };

  mirror.Update(cells.data(), draw);
  EXPECT_EQ(drawn.size(), 2000u);
  drawn.clear();
  mirror.Update(cells.data(), draw);
  EXPECT_TRUE(drawn.empty());

  // (24*80+79)*2 = 3998 is the character byte of the last cell; the attribute byte of cell (1, 2)
  // sits at (80+2)*2+1 = 165.
  cells[(24 * 80 + 79) * 2] = 'X';     // character of the last cell
  cells[(1 * 80 + 2) * 2 + 1] = 0x1F;  // attribute only
  mirror.Update(cells.data(), draw);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0], std::make_tuple(1, 2, uint8_t{0}, uint8_t{0x1F}));
  EXPECT_EQ(drawn[1], std::make_tuple(24, 79, uint8_t{'X'}, uint8_t{0}));

  drawn.clear();
  mirror.Invalidate();  // after a resize or a resume
  mirror.Update(cells.data(), draw);
  EXPECT_EQ(drawn.size(), 2000u);
}

// The attribute's low nibble is the foreground, bits 4 to 6 the background and bit 7 blink, as
// 0x9F keeps background 4. Colour numbers swap bits 0 and 2, so 1 becomes 4, 3 becomes 6 and 14
// becomes 11. With eight colours a bright foreground drops bit 3 and turns bold. With none, 0x30
// becomes reverse grey on black. Monochrome maps 0x70 to reverse, 0x01 to underline and 0x00 to
// invisible.
TEST(HostTerminalCells, AttributeLooks) {
  struct Case {
    uint8_t attr;
    Adapter adapter;
    TerminalColours colours;
    CellLook look;
  };
  auto look = [](int fg, int bg, bool bold = false, bool blink = false, bool underline = false,
                 bool reverse = false, bool invisible = false) {
    return CellLook{fg, bg, bold, blink, underline, reverse, invisible};
  };
  constexpr auto kVga = Adapter::kVgaColour;
  constexpr auto kMda = Adapter::kMdaMono;
  constexpr auto k16 = TerminalColours::kSixteen;
  constexpr auto k8 = TerminalColours::kEight;
  constexpr auto kNone = TerminalColours::kNone;
  const Case cases[] = {
      {0x1F, kVga, k16, look(15, 4)},      // white on blue
      {0x1F, kVga, k8, look(7, 4, true)},  // bright by bold on 8 colours
      {0x4E, kVga, k16, look(11, 1)},      // yellow on red
      {0x4E, kVga, k8, look(3, 1, true)},
      {0x30, kVga, k16, look(0, 6)},                // black on cyan
      {0x34, kVga, k16, look(1, 6)},                // red on cyan
      {0x9F, kVga, k16, look(15, 4, false, true)},  // blinking
      {0x07, kVga, k16, look(7, 0)},
      {0x30, kVga, kNone, look(7, 0, false, false, false, true)},  // light background: reverse
      {0x1F, kVga, kNone, look(7, 0, true)},
      {0x07, kMda, k16, look(7, 0)},
      {0x0F, kMda, k16, look(7, 0, true)},
      {0x70, kMda, k16, look(7, 0, false, false, false, true)},
      {0x01, kMda, k16, look(7, 0, false, false, true)},
      {0x00, kMda, k16, look(7, 0, false, false, false, false, true)},
      {0x8F, kMda, k8, look(7, 0, true, true)},
  };
  for (const auto& c : cases) {
    const CellLook got = LookOfAttribute(c.attr, c.adapter, c.colours);
    EXPECT_EQ(got, c.look) << std::hex << int{c.attr} << " fg " << std::dec << got.foreground
                           << " bg " << got.background << " bold " << got.bold;
  }
}

// Every foreground with each of the eight backgrounds gets its own pair number, 64 with eight
// colours and 128 with sixteen, all below ColourPairsNeeded.
TEST(HostTerminalCells, ColourPairsAreDistinctAndGreyOnBlackIsTheDefault) {
  for (const auto colours : {TerminalColours::kEight, TerminalColours::kSixteen}) {
    const int foregrounds = colours == TerminalColours::kSixteen ? 16 : 8;
    std::set<int> seen;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < foregrounds; ++fg) {
        const int pair = ColourPair(CellLook{fg, bg}, colours);
        EXPECT_GE(pair, 0);
        EXPECT_LT(pair, ColourPairsNeeded(colours));
        seen.insert(pair);
      }
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(8 * foregrounds));
    EXPECT_EQ(ColourPair(CellLook{7, 0}, colours), 0);
  }
}

}  // namespace
}  // namespace ravex::platform::host
