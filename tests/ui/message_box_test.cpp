/*
 * Tests the catalogue message box and the button helpers it uses. ShowMessage must beep, open a
 * framed box with a title, the message lines and one button where the message's record places it,
 * wait for a key, then restore the screen, cursor, window list and heap. Enter gives 1, Esc and
 * F10 give 0, other hot keys go to the UI's hotKeyHandler, and too little heap sounds the bell
 * instead. The out-of-memory message still shows, in a box that reads keys without offering them
 * to the handler. RunButtonBox and DrawButtonRow are checked for wrapping selection and even
 * spacing.
 */
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/cp866.h"
#include "ui/cursor.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui_fixture.h"

namespace ravex::ui {
namespace {

namespace keys = platform::keys;
using platform::KeyCode;
using testing::UiFixture;

constexpr uint8_t kTopLeft = 0xC9;

// Gives strlen as int, so the centring arithmetic stays signed.
int Length(const char* s) {
  return static_cast<int>(std::strlen(s));
}

// What the open box of a catalogue message must look like.
void ExpectMessageBox(const testing::Shot& shot, int16_t id, int x, int y, int width, int n) {
  const MessageRecord& m = LocateMessage(id);
  EXPECT_EQ(m.width, width);
  EXPECT_EQ(shot.Char(x, y), kTopLeft);
  EXPECT_EQ(shot.Attr(x, y), 0x4E);
  EXPECT_EQ(shot.Char(x + width + 1, y + n + 2), 0xBC);
  const std::string title = std::string(" ") + CP866("Внимание!").c_str() + " ";
  // The 11-cell title, 9 letters plus a blank on each side, is centred over width - 2 columns: for
  // width 60, (58 - 9) / 2 = 24, so it starts at x + 25.
  EXPECT_EQ(shot.Text(x + 1 + (width - 2 - 9) / 2, y, 11), title);
  const char* line = m.lines[1] + 1;  // after the "~"
  EXPECT_EQ(shot.Text(x + 1 + (width - Length(line)) / 2, y + 2, Length(line)), line);
  EXPECT_EQ(shot.Attr(x + 1, y + 2), 0x4E);
  const std::string button = CP866(" Нажмите <Enter> ").c_str();
  // The 17-cell button is centred in the inner width: for width 60 it starts at x + 1 + 21 = x +
  // 22. The cell before it keeps the box colour.
  const int buttonAt = x + 1 + (width - 17) / 2;
  EXPECT_EQ(shot.Text(buttonAt, y + n + 1, 17), button);
  EXPECT_EQ(shot.Attr(buttonAt, y + n + 1), 0x4F);
  EXPECT_EQ(shot.Attr(buttonAt - 1, y + n + 1), 0x4E);
  // Shadow cells carry attribute 0x07, one beside the first row and one past the far corner below.
  EXPECT_EQ(shot.Attr(x + width + 2, y + 1), 0x07);
  EXPECT_EQ(shot.Attr(x + width + 3, y + n + 3), 0x07);
}

TEST(ShowMessageTest, PlacesCentresAndRestores) {
  struct Case {
    int16_t id;
    int x, y, width, lines;
  };
  // Each row pairs a message id with the frame's x, y, width and line count that its record must
  // give.
  const Case cases[] = {
      {18, 10, 9, 60, 3}, {305, 5, 5, 70, 10}, {0, 2, 8, 75, 5},
      {201, 7, 7, 65, 6}, {150, 10, 8, 60, 4}, {402, 10, 8, 60, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    UiFixture f;
    f.FillPattern();
    // SetCursor(5, 6) means column 5, row 6 counted from 1. The video reports these 0-based, as
    // row 5, column 4, once the box is gone.
    SetCursor(f.ui, 5, 6);
    const auto before = f.Screen();
    const uint64_t heap = f.machine().heap().InUse();
    f.RecordShots();
    f.tm.Type({keys::kEnter});
    EXPECT_EQ(ShowMessage(f.ui, c.id), 1);
    ASSERT_EQ(f.shots.size(), 1u);
    const testing::Shot& open = f.shots[0];
    ExpectMessageBox(open, c.id, c.x, c.y, c.width, c.lines);
    EXPECT_EQ(open.speakerTones, 3u) << "the beep comes first";
    // While the box is open, the cursor is parked on kHiddenCursorRow, which the shot stores
    // 0-based.
    EXPECT_EQ(open.cursorRow, kHiddenCursorRow - 1);
    EXPECT_EQ(f.Screen(), before);
    EXPECT_EQ(f.machine().video().CursorRow(), 5);
    EXPECT_EQ(f.machine().video().CursorColumn(), 4);
    EXPECT_TRUE(f.ui.windows.empty());
    EXPECT_TRUE(f.ui.cursorStack.empty());
    EXPECT_EQ(f.machine().heap().InUse(), heap);
  }
}

TEST(ShowMessageTest, ResultDependsOnTheClosingKey) {
  struct Case {
    std::vector<KeyCode> keys;
    int result;
  };
  const Case cases[] = {
      {{keys::kEnter}, 1},
      {{keys::kEsc}, 0},
      {{keys::kLeft, keys::kRight, keys::kLeft, keys::kEnter}, 1},
      {{keys::kF2, keys::kTab, keys::kSpace, keys::kEsc}, 0},
      {{keys::kF10}, 0},  // the program's hot keys: F10 ends the work
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    UiFixture f;
    for (KeyCode k : c.keys) f.tm.Type({k});
    EXPECT_EQ(ShowMessage(f.ui, 5), c.result);
    EXPECT_EQ(f.tm.keys().Remaining(), 0u);
    // The beep is the same three tones, 500, 1500 and 0, whichever key closes the box.
    EXPECT_EQ(f.tm.speaker().tones, (std::vector<uint16_t>{500, 1500, 0}));
  }
}

TEST(ShowMessageTest, HotKeysGoToTheHandlerExceptEsc) {
  struct Case {
    std::vector<KeyCode> keys;
    int result;
    std::vector<KeyCode> offered;
  };
  const Case cases[] = {
      {{keys::kF1, keys::kEnter}, 1, {keys::kF1}},
      {{keys::kF2, keys::kF10}, 0, {keys::kF2, keys::kF10}},
      {{keys::kEsc}, 0, {}},
      {{keys::kRight, keys::kEnter}, 1, {}},
  };
  for (const Case& c : cases) {
    UiFixture f;
    f.FillPattern();
    const auto before = f.Screen();
    std::vector<KeyCode> offered;
    // The handler returns -1 for F10, which closes the box with 0. For other keys it returns 0 and
    // the box keeps waiting, as the F1 case shows by going on to Enter.
    f.ui.hotKeyHandler = [&](KeyCode k) -> int16_t {
      offered.push_back(k);
      return k == keys::kF10 ? -1 : 0;
    };
    for (KeyCode k : c.keys) f.tm.Type({k});
    EXPECT_EQ(ShowMessage(f.ui, 18), c.result);
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(f.Screen(), before);
  }
}

TEST(ShowMessageTest, WithoutHeapTheBoxIsNotShown) {
  UiFixture f;
  f.FillPattern();
  const auto before = f.Screen();
  f.LimitHeap(0);
  f.tm.Type({keys::kEnter});
  // Too little heap for the box: ShowMessage writes the bell to standard output, returns 0 and
  // leaves Enter unread.
  EXPECT_EQ(ShowMessage(f.ui, 5), 0);
  EXPECT_EQ(f.tm.stdoutText(), "\a");
  EXPECT_EQ(f.Screen(), before);
  EXPECT_EQ(f.tm.keys().Remaining(), 1u);
}

TEST(ShowMessageTest, OutOfMemoryUsesTheEmergencyBox) {
  struct Case {
    std::vector<KeyCode> keys;
    int result;
  };
  const Case cases[] = {
      {{keys::kF10, keys::kF1, keys::kRight, keys::kEnter}, 1},
      {{keys::kEsc}, 0},
  };
  for (const Case& c : cases) {
    UiFixture f;
    f.FillPattern();
    SetCursor(f.ui, 30, 20);
    const auto before = f.Screen();
    f.LimitHeap(0);
    int offered = 0;
    f.ui.hotKeyHandler = [&](KeyCode) -> int16_t {
      ++offered;
      return -1;
    };
    f.RecordShots();
    for (KeyCode k : c.keys) f.tm.Type({k});
    // With no heap the out-of-memory message still opens, at 2, 8, 75 wide. F10, F1 and Right read
    // there neither close it nor reach the handler, so only Enter or Esc ends it.
    EXPECT_EQ(ShowMessage(f.ui, support::kMsgNoMemory), c.result);
    ASSERT_EQ(f.shots.size(), c.keys.size());
    ExpectMessageBox(f.shots[0], support::kMsgNoMemory, 2, 8, 75, 4);
    EXPECT_EQ(f.shots[0].cursorRow, 19) << "the emergency box leaves the cursor alone";
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(f.Screen(), before);
    EXPECT_TRUE(f.tm.stdoutText().empty());
    EXPECT_TRUE(f.ui.windows.empty());
  }
}

TEST(ShowMessageTest, RuntimeHookShowsMessagesWhileTheUiLives) {
  platform::testing::TestMachine tm;
  support::Runtime rt(tm.machine());
  {
    Ui ui(rt);
    tm.Type({keys::kEnter, keys::kEsc});
    // Constructing the Ui hooks rt.ShowMessage to the box, so Enter gives 1 and Esc gives 0. Once
    // the Ui is destroyed the hook is cleared and the call returns 0.
    EXPECT_EQ(rt.ShowMessage(18), 1);
    EXPECT_EQ(rt.ShowMessage(18), 0);
  }
  EXPECT_FALSE(rt.showMessage);
  EXPECT_EQ(rt.ShowMessage(18), 0);
}

// Two eight-character buttons and a one-line body for the button-box test.
const char* const kTwoButtons[] = {"AAAAAAAA", "BBBBBBBB"};
const char* const kOneLine[] = {"~x"};

ButtonBox TwoButtonBox() {
  ButtonBox b;
  b.buttons = kTwoButtons;
  b.buttonCount = 2;
  b.title = "T";
  b.x = 20;
  b.y = 5;
  b.width = 40;
  b.lines = kOneLine;
  b.lineCount = 1;
  b.boxAttr = 0x4E;
  b.normalAttr = 0x40;
  b.selectedAttr = 0x70;
  return b;
}

TEST(RunButtonBoxTest, LeftAndRightWrapAround) {
  UiFixture f;
  f.RecordShots();
  f.tm.Type({keys::kRight, keys::kRight, keys::kLeft, keys::kEnter});
  // Shots show the selection before each key: 0, then Right to 1, Right wrapping to 0, Left
  // wrapping to 1. Enter then returns the second button's number, 2.
  EXPECT_EQ(RunButtonBox(f.ui, TwoButtonBox()), 2);
  ASSERT_EQ(f.shots.size(), 4u);
  const int selected[] = {0, 1, 0, 1};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const testing::Shot& s = f.shots[i];
    // The 40 inner columns split into three 8-cell gaps around the buttons, so A starts at column
    // 29 and B at 45, where the attributes are read.
    EXPECT_EQ(s.Text(21, 7, 40), std::string(8, ' ') + "AAAAAAAA" + std::string(8, ' ') +
                                     "BBBBBBBB" + std::string(8, ' '));
    EXPECT_EQ(s.Attr(29, 7), selected[i] == 0 ? 0x70 : 0x40);
    EXPECT_EQ(s.Attr(45, 7), selected[i] == 1 ? 0x70 : 0x40);
    EXPECT_EQ(s.Attr(21, 7), 0x4E);
    EXPECT_EQ(s.Attr(60, 7), 0x4E);
  }
}

TEST(DrawButtonRowTest, SpreadsButtonsEvenly) {
  struct Case {
    std::vector<const char*> buttons;
    int16_t width;
    std::string row;
  };
  // Free space is the width minus the buttons' lengths, split into count + 1 gaps with the
  // remainder going to the last. For 50 columns and 7 + 8 + 6 = 21 button characters, 29 / 4 gives
  // 7 per gap and 8 at the end.
  const Case cases[] = {
      {{"OK"}, 10, "    OK    "},
      {{"AAAAAAAA", "BBBBBBBB"},
       40,
       std::string(8, ' ') + "AAAAAAAA" + std::string(8, ' ') + "BBBBBBBB" + std::string(8, ' ')},
      {{"  Net  ", " Odnogo ", " Vseh "},
       50,
       std::string(7, ' ') + "  Net  " + std::string(7, ' ') + " Odnogo " + std::string(7, ' ') +
           " Vseh " + std::string(8, ' ')},
      {{"ABCDEF", "GHIJKL"}, 8, "ABCDEFGH"},  // too long: cut at the width
      {{"AB"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    UiFixture f;
    // Row 3 is cleared with 0x07 first, so a cell the button row leaves alone still reads 0x07.
    PrintAt(f.ui, "", 1, 3, 80, 0x07);
    DrawButtonRow(f.ui, c.buttons.data(), static_cast<int16_t>(c.buttons.size()), 3, 5, c.width,
                  0x40, 0x70, 0x4E, 0);
    EXPECT_EQ(f.tm.Row(3).substr(4, c.row.size()), c.row);
    EXPECT_EQ(f.tm.Attr(4, 3), 0x07);
    EXPECT_EQ(f.tm.Attr(5 + c.width, 3), 0x07) << "nothing past the width";
    if (c.width > 0) {
      // The last cell within the width takes the box colour when it is a gap, and the normal
      // button colour when a cut button fills it.
      EXPECT_EQ(f.tm.Attr(4 + c.width, 3), c.row.back() == ' ' ? 0x4E : 0x40);
    }
  }
}

}  // namespace
}  // namespace ravex::ui
