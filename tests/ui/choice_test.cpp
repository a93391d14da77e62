/*
 * Checks ShowChoice, which draws a question from the choice table as a framed box with a title,
 * text lines and a row of buttons, beeps, reads keys and returns the chosen button's 1-based
 * number or 0, then puts the screen back. Shots taken while the box is up let the tests check
 * corner, shadow, title and button places against each record's x, y, width and line count.
 * HandleHotKey is checked for the answers and stop codes that Esc, F1 and F10 give, and
 * ShowMessage for passing those keys on from its button boxes.
 */
#include "ui/choice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text_helpers.h"
#include "ui/hot_keys.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "ui_fixture.h"

namespace ravex::ui {
namespace {

namespace keys = platform::keys;
using platform::KeyCode;
using testing::Cp;
using testing::Shot;
using testing::UiFixture;

constexpr uint8_t kTopLeft = 0xC9;
constexpr uint8_t kBottomRight = 0xBC;

// Column of the first button of a row spread over width cells from column.
int FirstButtonColumn(const ChoiceRecord& c, int column) {
  // Buttons share the free width in equal gaps, one before each button and one after the last, and
  // integer division leaves any remainder at the end. For the interruption question, 50 cells and
  // buttons of 7, 8 and 6 give (50 - 21) / 4 = 7, and the spare cell ends the row, as its expected
  // text shows.
  int total = 0;
  for (int i = 0; i < c.buttonCount; ++i) total += static_cast<int>(std::strlen(c.buttons[i]));
  return column + (c.width - total) / (c.buttonCount + 1);
}

TEST(ShowChoiceTest, PlacesEveryQuestionAndSelectsTheFirstButton) {
  struct Case {
    int16_t id;
    int x, y, width, lines;
  };
  // Each entry is a question id and where its box is expected: left column, top row, inner width
  // and number of text lines.
  const Case cases[] = {
      {0, 20, 10, 40, 0}, {1, 10, 7, 60, 6}, {2, 10, 7, 60, 5},  {3, 15, 10, 50, 0},
      {4, 15, 8, 50, 3},  {5, 2, 5, 75, 9},  {6, 15, 10, 50, 0}, {7, 2, 5, 75, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    UiFixture f;
    f.FillPattern();
    const auto before = f.Screen();
    f.RecordShots();
    f.tm.Type({keys::kEnter});
    EXPECT_EQ(ShowChoice(f.ui, c.id), 1);
    ASSERT_EQ(f.shots.size(), 1u);
    const Shot& s = f.shots[0];
    const ChoiceRecord& record = *GetChoice(c.id);
    EXPECT_EQ(record.width, c.width);
    EXPECT_EQ(s.speakerTones, 3u) << "the beep comes first";
    // The frame spans columns x to x + width + 1 and rows y to y + lines + 2: top, text lines,
    // button row, bottom.
    EXPECT_EQ(s.Char(c.x, c.y), kTopLeft);
    EXPECT_EQ(s.Attr(c.x, c.y), 0x4E);
    EXPECT_EQ(s.Char(c.x + c.width + 1, c.y + c.lines + 2), kBottomRight);
    // The shadow is checked two columns right of and one row below the frame's bottom-right
    // corner.
    EXPECT_EQ(s.Attr(c.x + c.width + 3, c.y + c.lines + 3), 0x07) << "shadow";
    const std::string title = std::string(" ") + record.title + " ";
    // The title is centred over width - 2 cells with a blank on each side; width 40 and a
    // 10-character title start it at x + 15.
    const int titleAt = c.x + 1 + (c.width - 2 - static_cast<int>(std::strlen(record.title))) / 2;
    EXPECT_EQ(s.Text(titleAt, c.y, static_cast<int>(title.size())), title);
    const int buttonRow = c.y + c.lines + 1;
    const int first = FirstButtonColumn(record, c.x + 1);
    const auto firstLength = static_cast<int>(std::strlen(record.buttons[0]));
    EXPECT_EQ(s.Text(first, buttonRow, firstLength), record.buttons[0]);
    EXPECT_EQ(s.Attr(first, buttonRow), 0x70) << "selected";
    EXPECT_EQ(s.Attr(c.x + c.width, buttonRow), 0x4E);
    const std::string second = record.buttons[1];
    // The second button's place is found by searching the row rather than computed.
    const std::size_t secondAt = s.Text(c.x + 1, buttonRow, c.width).find(second);
    ASSERT_NE(secondAt, std::string::npos);
    EXPECT_EQ(s.Attr(c.x + 1 + static_cast<int>(secondAt), buttonRow), 0x40) << "not selected";
    // Closing the box restores exactly what was under it.
    EXPECT_EQ(f.Screen(), before);
  }
}

TEST(ShowChoiceTest, InterruptionQuestionSpreadsAndWrapsItsButtons) {
  struct Case {
    std::vector<KeyCode> keys;
    int answer;
  };
  const Case cases[] = {
      {{keys::kEnter}, 1},
      {{keys::kRight, keys::kEnter}, 2},
      {{keys::kRight, keys::kRight, keys::kRight, keys::kEnter}, 1},  // past " Всех "
      {{keys::kLeft, keys::kEnter}, 3},                               // before "  Нет  "
      {{keys::kF2, keys::kTab, keys::kEsc}, 0},
  };
  // Right from the last button wraps to the first and Left from the first wraps to the last; F2
  // and Tab change nothing, and Esc answers 0 without setting a stop code.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    UiFixture f;
    f.RecordShots();
    for (KeyCode k : c.keys) f.tm.Type({k});
    EXPECT_EQ(ShowChoice(f.ui, kChoiceInterrupt), c.answer);
    EXPECT_EQ(f.tm.keys().Remaining(), 0u);
    EXPECT_EQ(f.rt.stopCode, 0);
    const Shot& s = f.shots.at(0);
    EXPECT_EQ(s.Text(16, 11, 50), std::string(7, ' ') + Cp("  Нет  ") + std::string(7, ' ') +
                                      Cp(" Одного ") + std::string(7, ' ') + Cp(" Всех ") +
                                      std::string(8, ' '));
  }
}

TEST(ShowChoiceTest, NoQuestionOutsideTheTable) {
  UiFixture f;
  f.tm.Type({keys::kEnter});
  // Ids 0 to 7 have records, so 8 and -1 return 0 without a beep and leave the typed key unread.
  EXPECT_EQ(ShowChoice(f.ui, 8), 0);
  EXPECT_EQ(ShowChoice(f.ui, -1), 0);
  EXPECT_TRUE(f.tm.speaker().tones.empty());
  EXPECT_EQ(f.tm.keys().Remaining(), 1u);
}

TEST(ShowChoiceTest, WithoutHeapTheQuestionIsNotAsked) {
  UiFixture f;
  // With no heap the box is not shown: only a bell character goes to standard output, 0 comes back
  // and the key stays queued.
  f.LimitHeap(0);
  f.tm.Type({keys::kEnter});
  EXPECT_EQ(ShowChoice(f.ui, kChoiceTableType), 0);
  EXPECT_EQ(f.tm.stdoutText(), "\a");
  EXPECT_EQ(f.tm.keys().Remaining(), 1u);
}

TEST(HandleHotKeyTest, AnswersAndStopCodes) {
  struct Case {
    const char* name;
    KeyCode key;
    std::vector<KeyCode> inside;  // keys for the box or help the key opens
    int16_t initialStop;
    int16_t result;
    int16_t stop;
  };
  // Esc opens the interruption question: its first button and Esc give 0, the second gives -1 with
  // stop code 50, and the third, reached by Left, -1 with 55. F1 opens help, where F10 returns 55,
  // and a stop already pending is returned as it stands.
  const Case cases[] = {
      {"Esc, No", keys::kEsc, {keys::kEnter}, 0, 0, 0},
      {"Esc, Esc", keys::kEsc, {keys::kEsc}, 0, 0, 0},
      {"Esc, this disk", keys::kEsc, {keys::kRight, keys::kEnter}, 0, -1, 50},
      {"Esc, all disks", keys::kEsc, {keys::kLeft, keys::kEnter}, 0, -1, 55},
      // F10 in the question closes it with 0: carry on now, 55 found later.
      {"Esc, F10", keys::kEsc, {keys::kF10}, 0, 0, 55},
      {"F10", keys::kF10, {}, 0, -1, 55},
      {"F1", keys::kF1, {keys::kEsc}, 0, 0, 0},
      {"F1, F10", keys::kF1, {keys::kF10}, 0, 55, 55},
      {"F1, pending stop", keys::kF1, {keys::kEnter}, 50, 50, 50},
      {"other key", keys::kF2, {}, 0, 0, 0},
      {"letter", testing::Typed('a'), {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiFixture f;
    f.FillPattern();
    const auto before = f.Screen();
    f.rt.stopCode = c.initialStop;
    for (KeyCode k : c.inside) f.tm.Type({k});
    EXPECT_EQ(HandleHotKey(f.ui, c.key), c.result);
    EXPECT_EQ(f.rt.stopCode, c.stop);
    EXPECT_EQ(f.tm.keys().Remaining(), 0u);
    EXPECT_EQ(f.Screen(), before);
  }
}

TEST(HandleHotKeyTest, IsConnectedToEveryButtonBox) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    int16_t initialStop;
    int result;
    int16_t stop;
  };
  const Case cases[] = {
      {"F1 shows help over the box", {keys::kF1, keys::kSpace, keys::kEnter}, 0, 1, 0},
      {"F10 closes with 0", {keys::kF10}, 0, 0, 55},
      {"F1 with a stop pending closes", {keys::kF1, keys::kSpace}, 50, 0, 50},
      {"Esc closes at once", {keys::kEsc}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiFixture f;
    f.rt.stopCode = c.initialStop;
    f.RecordShots();
    for (KeyCode k : c.keys) f.tm.Type({k});
    // Message 18 is a button box; F1, F10 and Esc reach HandleHotKey from inside it, and Enter
    // after the help closes answers 1.
    EXPECT_EQ(ShowMessage(f.ui, 18), c.result);
    EXPECT_EQ(f.rt.stopCode, c.stop);
    EXPECT_EQ(f.tm.keys().Remaining(), 0u);
    if (c.keys[0] == keys::kF1) {
      // The help window of the boxes stands over the message.
      const Shot& help = f.shots.at(1);
      EXPECT_EQ(help.Text(38, 6, 6), " Help ");
      EXPECT_EQ(help.Attr(15, 6), 0x70);
    }
  }
}

}  // namespace
}  // namespace ravex::ui
