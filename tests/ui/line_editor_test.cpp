/*
 * Tests the one-line editor and the input dialog built on it. EditLine is driven by keys queued on
 * the fixture and must leave the expected text, acceptance result, stop code and cursor. One test
 * follows the visible part of a long text as Home, Right and End move the cursor. RunInputDialog
 * puts the editor in a framed box below its text lines. Its tests check the drawn box, that the
 * screen and heap return to their starting state, and the bell that sounds when no heap is left.
 */
#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_helpers.h"
#include "ui/cursor.h"
#include "ui/input_dialog.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui_fixture.h"

namespace ravex::ui {
namespace {

namespace keys = platform::keys;
using platform::KeyCode;
using testing::Shot;
using testing::Typed;
using testing::UiFixture;

// Every EditLine call here edits at row 10, column 5 with attribute 0x70, and the view test reads
// cells back at these coordinates.
constexpr int16_t kRow = 10;
constexpr int16_t kColumn = 5;
constexpr uint8_t kAttr = 0x70;

// Turns a string into the key codes that typing it gives, one per character through Typed.
std::vector<KeyCode> Text(const std::string& s) {
  std::vector<KeyCode> out;
  for (char c : s) out.push_back(Typed(c));
  return out;
}

// Joins key sequences so a case can be written as Text("D") + kEnter. The left side is taken by
// value and extended.
std::vector<KeyCode> operator+(std::vector<KeyCode> a, const std::vector<KeyCode>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<KeyCode> kEnter = {keys::kEnter};

TEST(EditLineTest, KeySequencesGiveTheseTexts) {
  const std::string tables = "C:\\TABLES\\";
  const std::string full(99, 'x');
  struct Case {
    const char* name;
    std::string text;
    int16_t capacity;
    int16_t cursor;
    std::vector<KeyCode> keys;
    std::string result;
  };
  // capacity counts one byte more than the longest text: a 99-character text already fills 100,
  // and capacity 4 cuts "abcdef" to "abc". cursor is 1-based, so 10 sits on the last character of
  // "C:\TABLES\" and 4 stands just past "abc".
  const Case cases[] = {
      {"Enter keeps the proposal", tables, 100, 10, kEnter, tables},
      {"typing first replaces it", tables, 100, 10, Text("D") + kEnter, "D"},
      {"moving first keeps it", tables, 100, 10,
       std::vector<KeyCode>{keys::kHome} + Text("D") + kEnter, "DC:\\TABLES\\"},
      {"Cyrillic letters replace too", "abc", 100, 4, std::vector<KeyCode>{0x00A4} + kEnter,
       "\xA4"},
      {"pseudo-graphics do not replace", "abc", 100, 4, std::vector<KeyCode>{0x00B0} + kEnter,
       "abc\xB0"},
      {"inserting in the middle", "abcd", 100, 3,
       std::vector<KeyCode>{keys::kLeft} + Text("XY") + kEnter, "aXYbcd"},
      {"blanks before the cursor stay while editing", "", 100, 1, Text("abc  x") + kEnter,
       "abc  x"},
      {"trailing blanks go on Enter", "", 100, 1, Text("abc  ") + kEnter, "abc"},
      {"Right stops one past the end", "ab", 100, 1,
       std::vector<KeyCode>{keys::kRight, keys::kRight, keys::kRight, keys::kRight} + Text("X") +
           kEnter,
       "abX"},
      {"Left stops at the start", "abc", 100, 2,
       std::vector<KeyCode>{keys::kLeft, keys::kLeft, keys::kLeft} + Text("X") + kEnter, "Xabc"},
      {"End", "abc", 100, 1, std::vector<KeyCode>{keys::kEnd} + Text("X") + kEnter, "abcX"},
      {"Tab changes nothing", "abc", 100, 4,
       std::vector<KeyCode>{keys::kTab, keys::kTab} + Text("d") + kEnter, "abcd"},
      {"Backspace", "abc", 100, 1, std::vector<KeyCode>{keys::kEnd, keys::kBackspace} + kEnter,
       "ab"},
      {"Backspace at the start", "abc", 100, 1,
       std::vector<KeyCode>{keys::kHome, keys::kBackspace} + kEnter, "abc"},
      {"Del", "abc", 100, 1, std::vector<KeyCode>{keys::kHome, keys::kDel} + kEnter, "bc"},
      {"Del past the end", "abc", 100, 1, std::vector<KeyCode>{keys::kEnd, keys::kDel} + kEnter,
       "abc"},
      {"emptying gives an empty text", "ab", 100, 3,
       std::vector<KeyCode>{keys::kBackspace, keys::kBackspace, keys::kBackspace} + kEnter, ""},
      {"cursor 0 resolves to the last character", "abc", 100, kCursorOnLastChar,
       std::vector<KeyCode>{keys::kLeft} + Text("x") + kEnter, "axbc"},
      {"cursor -1 resolves past the end", "abc", 100, kCursorPastEnd,
       std::vector<KeyCode>{keys::kLeft} + Text("x") + kEnter, "abxc"},
      {"cursor 0 on an empty text", "", 100, kCursorOnLastChar,
       std::vector<KeyCode>{keys::kRight} + Text("x") + kEnter, "x"},
      {"a full buffer refuses characters", full, 100, 100,
       std::vector<KeyCode>{keys::kEnd} + Text("yz") + kEnter, full},
      {"a full buffer still takes Backspace", full, 100, 100,
       std::vector<KeyCode>{keys::kEnd, keys::kBackspace} + Text("y") + kEnter,
       std::string(98, 'x') + "y"},
      {"a full buffer still takes Del", full, 100, 100,
       std::vector<KeyCode>{keys::kHome, keys::kDel} + kEnter, std::string(98, 'x')},
      {"a proposal longer than the buffer is cut", "abcdef", 4, 1, kEnter, "abc"},
      // Blanks up to the cursor fill the buffer; moving away frees it again.
      {"a cursor past the buffer is kept inside it", "ab", 4, 50, Text("c") + kEnter, "c"},
      {"blanks up to such a cursor fill the buffer", "ab", 4, 50,
       std::vector<KeyCode>{keys::kEnd} + Text("c") + kEnter, "ab"},
      {"moving back frees the buffer", "ab", 4, 50,
       std::vector<KeyCode>{keys::kHome} + Text("c") + kEnter, "cab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiFixture f;
    for (KeyCode k : c.keys) f.tm.Type({k});
    std::string text = c.text;
    // 20 is the visible width. The text is edited in place, and EditLine must return true because
    // every sequence ends with Enter.
    EXPECT_TRUE(EditLine(f.ui, text, c.capacity, kRow, kColumn, 20, kAttr, c.cursor));
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(f.tm.keys().Remaining(), 0u);
  }
}

TEST(EditLineTest, EscAndHotKeysLeaveTheEditor) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    bool accepted;
    int16_t stop;
    std::string result;
  };
  const Case cases[] = {
      // Esc leaves at once, without the interruption question.
      {"Esc", {keys::kEsc}, false, 0, "abc"},
      {"F10", {keys::kF10}, false, 55, "abc"},
      // F1 shows the help of the boxes; editing goes on, the text is kept.
      {"F1", {keys::kF1, keys::kEsc, Typed('x'), keys::kEnter}, true, 0, "abxc"},
      {"F1 and F10 in the help", {keys::kF1, keys::kF10}, false, 55, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiFixture f;
    for (KeyCode k : c.keys) f.tm.Type({k});
    std::string text = "abc";
    // The cursor starts at 3, on the "c", so in the F1 case x is inserted before it, giving
    // "abxc".
    EXPECT_EQ(EditLine(f.ui, text, 100, kRow, kColumn, 20, kAttr, 3), c.accepted);
    EXPECT_EQ(f.rt.stopCode, c.stop);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(f.tm.keys().Remaining(), 0u);
    EXPECT_TRUE(f.tm.speaker().tones.empty()) << "no question was asked";
  }
}

TEST(EditLineTest, ShowsTheVisiblePartAndPlacesTheCursor) {
  UiFixture f;
  // SetCursor takes a 1-based column and row, which is why the video reports 2 and 2 once the
  // editor has put the cursor back.
  SetCursor(f.ui, 3, 3);
  f.RecordShots();
  f.tm.Type({keys::kHome, keys::kRight, keys::kEnd, keys::kEnter});
  std::string text = "ABCDEFGH";
  // The text has 8 characters in a 5-cell view. Cursor 9 is past the end, so the first shot
  // scrolls to "EFGH" plus the blank cell the cursor stands on.
  EXPECT_TRUE(EditLine(f.ui, text, 100, kRow, kColumn, 5, kAttr, 9));
  // Four keys are read, and each read records one shot.
  ASSERT_EQ(f.shots.size(), 4u);
  struct View {
    std::string cells;
    int cursorColumn;  // 1-based
  };
  const View views[] = {
      {"EFGH ", kColumn + 4},  // past the end: scrolled so that the cursor shows
      {"ABCDE", kColumn},      // Home
      {"ABCDE", kColumn + 1},  // Right: no scrolling needed
      {"EFGH ", kColumn + 4},  // End
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Shot& s = f.shots[i];
    EXPECT_EQ(s.Text(kColumn, kRow, 5), views[i].cells);
    EXPECT_EQ(s.Attr(kColumn, kRow), kAttr);
    EXPECT_EQ(s.Attr(kColumn + 4, kRow), kAttr);
    EXPECT_NE(s.Attr(kColumn + 5, kRow), kAttr) << "exactly width cells";
    // Shots store the cursor 0-based, while kRow and the view columns are 1-based; hence the - 1.
    EXPECT_EQ(s.cursorRow, kRow - 1);
    EXPECT_EQ(s.cursorColumn, views[i].cursorColumn - 1);
  }
  EXPECT_EQ(f.machine().video().CursorRow(), 2) << "the cursor comes back";
  EXPECT_EQ(f.machine().video().CursorColumn(), 2);
  EXPECT_TRUE(f.ui.cursorStack.empty());
}

// Builds the dialog that both RunInputDialog tests use: a box at column 15, row 8, 50 wide, with
// the five lines of text block 5 and the colours of the UI's slots 10 and 3.
InputDialog PathDialog(UiFixture& f) {
  InputDialog d;
  d.title = GetString(30);
  d.x = 15;
  d.y = 8;
  d.width = 50;
  d.lines = GetTextBlock(5);
  d.lineCount = 5;
  d.boxAttr = f.ui.Colour(10);
  d.inputAttr = f.ui.Colour(3);
  d.shadow = 1;
  return d;
}

TEST(RunInputDialogTest, EditsBelowTheLinesAndRestoresTheScreen) {
  UiFixture f;
  f.FillPattern();
  const auto before = f.Screen();
  const uint64_t heap = f.machine().heap().InUse();
  f.RecordShots();
  f.tm.Type({Typed('D'), keys::kEnter});
  std::string text = "C:\\VD\\";
  // The 6 after the capacity is the cursor position. It is on the last character of "C:\VD\",
  // which the shot checks 0-based at column 16 + 6 - 1 - 1.
  EXPECT_TRUE(RunInputDialog(f.ui, text, 100, 6, PathDialog(f)));
  EXPECT_EQ(text, "D");
  const Shot& s = f.shots.at(0);
  EXPECT_EQ(s.speakerTones, 0u) << "no beep";
  EXPECT_EQ(s.Char(15, 8), 0xC9);
  EXPECT_EQ(s.Attr(15, 8), 0x1B);
  const std::string title = GetString(30);
  EXPECT_NE(s.Text(16, 8, 50).find(title), std::string::npos);
  const std::string prompt = GetTextBlockLine(5, 1) + 1;
  EXPECT_EQ(s.Text(16 + (50 - testing::Len(prompt)) / 2, 10, testing::Len(prompt)), prompt);
  // The text lines fill rows 9 to 13. The input field takes row 14 from column 16 to 65, the 50
  // inner columns, so both ends carry the input attribute.
  EXPECT_EQ(s.Text(16, 14, 8), std::string("C:\\VD\\  "));
  EXPECT_EQ(s.Attr(16, 14), 0x70);
  EXPECT_EQ(s.Attr(65, 14), 0x70);
  EXPECT_EQ(s.cursorRow, 13);
  EXPECT_EQ(s.cursorColumn, 16 + 6 - 1 - 1) << "on the last character";
  EXPECT_EQ(s.Char(66, 15), 0xBC);
  EXPECT_EQ(f.Screen(), before);
  EXPECT_TRUE(f.ui.windows.empty());
  // The heap in use returns to its starting value, so the dialog gives back what it took.
  EXPECT_EQ(f.machine().heap().InUse(), heap);
}

TEST(RunInputDialogTest, WithoutHeapSoundsBelAndGivesNothing) {
  UiFixture f;
  f.FillPattern();
  const auto before = f.Screen();
  f.LimitHeap(0);
  f.tm.Type({keys::kEnter});
  std::string text = "C:\\VD\\";
  // With no heap the dialog writes the bell to standard output instead of drawing. It returns
  // false and leaves Enter unread.
  EXPECT_FALSE(RunInputDialog(f.ui, text, 100, 6, PathDialog(f)));
  EXPECT_EQ(f.tm.stdoutText(), "\a");
  EXPECT_EQ(f.Screen(), before);
  EXPECT_EQ(f.tm.keys().Remaining(), 1u);
}

}  // namespace
}  // namespace ravex::ui
