/*
 * Tests how the help window and the keyboard poll handle keys. ShowHelp must draw a framed,
 * shadowed window at a place set for each screen, take exactly one key and leave the screen as it
 * found it. PollKeyboard must drop typed-ahead keys and turn Esc, F1 and F10 into the results and
 * stop codes in its table. Each case builds a fresh UiFixture, queues keys on its test machine,
 * then checks the recorded shot, the runtime stop code and the emptied key queue.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text_helpers.h"
#include "ui/help.h"
#include "ui/poll.h"
#include "ui/resources.h"
#include "ui_fixture.h"

namespace ravex::ui {
namespace {

namespace keys = platform::keys;
using platform::KeyCode;
using testing::Shot;
using testing::UiFixture;

TEST(ShowHelpTest, PlacesEachScreen) {
  struct Case {
    int16_t screen;
    int x, y, width, lines;
  };
  // Each row gives the frame's left column, top row, inner width and line count. The bottom border
  // sits at y + lines + 1, and the shadow is checked two columns right of it and one row below.
  const Case cases[] = {
      {0, 15, 6, 50, 9}, {1, 10, 3, 60, 14}, {2, 15, 5, 50, 11}, {3, 15, 6, 50, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    UiFixture f;
    f.FillPattern();
    const auto before = f.Screen();
    f.RecordShots();
    f.tm.Type({keys::kEnter});
    ShowHelp(f.ui, c.screen);
    ASSERT_FALSE(f.shots.empty());
    const Shot& s = f.shots[0];
    const int right = c.x + c.width + 2;  // the frame is one column wider
    EXPECT_EQ(s.Char(c.x, c.y), 0xC9);
    EXPECT_EQ(s.Attr(c.x, c.y), 0x70);
    EXPECT_EQ(s.Char(right, c.y + c.lines + 1), 0xBC);
    EXPECT_EQ(s.Attr(right + 2, c.y + c.lines + 2), 0x07) << "shadow";
    // The title is centred over width + 1 columns: for screen 0, (51 - 6) / 2 = 22, so " Help "
    // starts at column 15 + 1 + 22 = 38.
    EXPECT_EQ(s.Text(c.x + 1 + (c.width + 1 - 6) / 2, c.y, 6), " Help ");
    const std::string reminder = HelpKeyReminder();
    EXPECT_EQ(
        s.Text(c.x + c.width - testing::Len(reminder), c.y + c.lines + 1, testing::Len(reminder)),
        reminder);
    // The + 1 skips the stored line's first character, so only the text after it is compared.
    const std::string line = GetHelpScreen(c.screen)->lines[1] + 1;  // "Ravex Cure Module"
    EXPECT_EQ(s.Text(c.x + 1 + (c.width + 1 - testing::Len(line)) / 2, c.y + 2, testing::Len(line)),
              line);
    EXPECT_EQ(s.Attr(c.x + 1, c.y + 2), 0x70);
    EXPECT_EQ(s.speakerTones, 0u);
    // The screen after the call must equal the one before it, so closing the help leaves no trace.
    EXPECT_EQ(f.Screen(), before);
    EXPECT_EQ(f.tm.keys().Remaining(), 0u);
  }
}

TEST(ShowHelpTest, F10EndsTheProgramOnlyOutsideTheLists) {
  for (int16_t screen = 0; screen < 4; ++screen) {
    for (KeyCode key : {keys::kF10, keys::kEsc}) {
      SCOPED_TRACE(std::to_string(screen) + " " + std::to_string(key));
      UiFixture f;
      f.tm.Type({key});
      ShowHelp(f.ui, screen);
      // Only screens 0 and 3 let F10 set stop code 55. On screens 1 and 2, F10 just closes the
      // help, as Esc does.
      const bool ends = key == keys::kF10 && (screen == 0 || screen == 3);
      EXPECT_EQ(f.rt.stopCode, ends ? 55 : 0);
      EXPECT_EQ(f.tm.keys().Remaining(), 0u) << "the key is taken";
      EXPECT_TRUE(f.ui.windows.empty());
    }
  }
}

TEST(ShowHelpTest, WithoutMemoryShowsNothing) {
  UiFixture f;
  f.FillPattern();
  const auto before = f.Screen();
  // With no heap the window cannot open, so nothing is drawn and the queued F10 stays unread.
  f.LimitHeap(0);
  f.tm.Type({keys::kF10});
  ShowHelp(f.ui, 0);
  EXPECT_EQ(f.Screen(), before);
  EXPECT_EQ(f.tm.keys().Remaining(), 1u);
  EXPECT_EQ(f.rt.stopCode, 0);
  // Screen 4 lies past the range 0 to 3 used above and likewise reads no key.
  ShowHelp(f.ui, 4);  // no such screen
  EXPECT_EQ(f.tm.keys().Remaining(), 1u);
}

TEST(PollKeyboardTest, ResultsAndDroppedKeys) {
  struct Key {
    KeyCode code;
    bool ahead;  // typed while the work runs, rather than into a box
  };
  struct Case {
    const char* name;
    std::vector<Key> keys;
    int16_t result;
    int16_t stop;
  };
  // Keys marked ahead are queued before PollKeyboard runs, and the others answer the box it opens.
  // F10 typed ahead is returned as 55 without setting the stop code, while F10 inside the question
  // or the help sets the stop code instead.
  const Case cases[] = {
      {"no key", {}, 0, 0},
      {"other keys are dropped", {{'a', true}, {keys::kF2, true}}, 0, 0},
      {"Esc, No, and the keys typed ahead go",
       {{keys::kEsc, true}, {keys::kEnter, false}, {'x', true}, {keys::kEsc, true}},
       0,
       0},
      {"Esc, this disk", {{keys::kEsc, true}, {keys::kRight, false}, {keys::kEnter, false}}, 50, 0},
      {"Esc, all disks", {{keys::kEsc, true}, {keys::kLeft, false}, {keys::kEnter, false}}, 55, 0},
      {"Esc, Esc", {{keys::kEsc, true}, {keys::kEsc, false}}, 0, 0},
      {"Esc, F10 inside the question", {{keys::kEsc, true}, {keys::kF10, false}}, 0, 55},
      {"F10", {{'a', true}, {keys::kF10, true}, {keys::kF1, true}}, 55, 0},
      {"F1", {{keys::kF1, true}, {keys::kEsc, false}}, 0, 0},
      {"F1, F10 in the help", {{keys::kF1, true}, {keys::kF10, false}}, 55, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiFixture f;
    for (const Key& k : c.keys) {
      if (k.ahead)
        f.tm.TypeAhead(k.code);
      else
        f.tm.Type({k.code});
    }
    EXPECT_EQ(PollKeyboard(f.ui), c.result);
    EXPECT_EQ(f.rt.stopCode, c.stop);
    EXPECT_EQ(f.tm.keys().Remaining(), 0u);
    // The machine's key buffer must be empty too, so the dropped keys are really consumed.
    EXPECT_FALSE(f.machine().CheckKey().has_value());
    EXPECT_TRUE(f.ui.windows.empty());
  }
}

}  // namespace
}  // namespace ravex::ui
