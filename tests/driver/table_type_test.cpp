/*
 * Tests ChooseTableType and AskPersonalTableDir through UiFixture, with keys queued before each
 * call to drive the dialogs. Each run checks the returned code, the fields set in RunOptions,
 * rt.stopCode and that every queued key was read. ChooseTableType must also leave the screen, the
 * window list and heap use as it found them. Recorded shots check the position, attributes and
 * text of the question, its explanation panel, message 310 and the directory prompt.
 */
#include "driver/table_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/resources.h"
#include "ui/text_helpers.h"
#include "ui/ui_fixture.h"
#include "ui/window.h"

namespace ravex::driver {
namespace {

namespace keys = platform::keys;
using platform::KeyCode;
using ui::testing::Cp;
using ui::testing::Shot;
using ui::testing::Typed;
using ui::testing::UiFixture;

// Searches the whole 80-column row from column 1, so the test does not depend on where the text is
// centred.
bool Shows(const Shot& s, int row, const std::string& text) {
  return s.Text(1, row, 80).find(text) != std::string::npos;
}

TEST(ChooseTableTypeTest, AnswersSetTheTableTypeAndDirectory) {
  struct Case {
    const char* name;
    std::vector<KeyCode> keys;
    int16_t result;
    int16_t tableType;
    std::string tableDir;
    int16_t stop;
  };
  // From the initial General answer, either arrow reaches Personal, and Enter then opens the
  // directory prompt. There, Enter keeps or takes the typed directory and Esc keeps the old one.
  // F10 at any point gives -1 and stop code 55. Esc on the question brings message 310: Enter asks
  // the question again, while Esc gives -1 with the type left not given.
  const Case cases[] = {
      {"general", {keys::kEnter}, 0, kGeneralTables, "C:\\VD\\", 0},
      {"personal, proposal kept",
       {keys::kRight, keys::kEnter, keys::kEnter},
       0,
       kPersonalTables,
       "C:\\VD\\",
       0},
      {"personal, typed",
       {keys::kRight, keys::kEnter, Typed('d'), Typed(':'), Typed('\\'), Typed('t'), keys::kEnter},
       0,
       kPersonalTables,
       "D:\\T\\",
       0},
      {"personal, Esc keeps the directory",
       {keys::kLeft, keys::kEnter, Typed('x'), keys::kEsc},
       0,
       kPersonalTables,
       "C:\\VD\\",
       0},
      {"personal, F10 abandons",
       {keys::kRight, keys::kEnter, keys::kF10},
       -1,
       kPersonalTables,
       "C:\\VD\\",
       55},
      {"Esc, message 310, asked again",
       {keys::kEsc, keys::kEnter, keys::kEnter},
       0,
       kGeneralTables,
       "C:\\VD\\",
       0},
      {"Esc, message 310 closed with Esc",
       {keys::kEsc, keys::kEsc},
       -1,
       kTableTypeNotGiven,
       "C:\\VD\\",
       0},
      {"F10 abandons without message 310", {keys::kF10}, -1, kTableTypeNotGiven, "C:\\VD\\", 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiFixture f;
    f.FillPattern();
    // The screen and heap are captured after the fill pattern, so the dialogs must restore exactly
    // what lay under them and free all their memory.
    const auto before = f.Screen();
    const uint64_t heap = f.machine().heap().InUse();
    RunOptions options;
    options.tableDir = "C:\\VD\\";
    for (KeyCode k : c.keys) f.tm.Type({k});
    EXPECT_EQ(ChooseTableType(f.ui, options), c.result);
    EXPECT_EQ(options.tableType, c.tableType);
    EXPECT_EQ(options.tableDir, c.tableDir);
    EXPECT_EQ(f.rt.stopCode, c.stop);
    EXPECT_EQ(f.tm.keys().Remaining(), 0u);
    EXPECT_EQ(f.Screen(), before);
    EXPECT_TRUE(f.ui.windows.empty());
    EXPECT_EQ(f.machine().heap().InUse(), heap);
  }
}

TEST(ChooseTableTypeTest, ShowsTheExplanationBelowTheQuestion) {
  UiFixture f;
  f.RecordShots();
  f.tm.Type({keys::kEsc, keys::kEnter, keys::kEnter});
  RunOptions options;
  options.tableDir = "C:\\VD\\";
  EXPECT_EQ(ChooseTableType(f.ui, options), 0);
  // Three shots: the question, message 310 after Esc, and the question again after Enter.
  ASSERT_EQ(f.shots.size(), 3u);
  const Shot& question = f.shots[0];
  // The question at column 15, row 8.
  EXPECT_EQ(question.Char(15, 8), 0xC9);
  EXPECT_TRUE(Shows(question, 10, Cp("Какие таблицы обpабатывать?")));
  EXPECT_TRUE(Shows(question, 12, Cp("  Общие  ")));
  // The explanation panel: text block 4 over rows 16-22, with its shadow.
  const std::string line1 = ui::GetTextBlockLine(4, 1);
  EXPECT_EQ(question.Text(7, 17, 67), line1.substr(0, 67));
  EXPECT_EQ(question.Attr(7, 17), 0x1B);
  // Column 75 of row 23 lies in the panel's shadow, which has attribute 07h.
  EXPECT_EQ(question.Attr(75, 23), 0x07);
  // Message 310 when the question was left without an answer, then the
  // question once more.
  EXPECT_TRUE(Shows(f.shots[1], 10, Cp("Вы не выбpали тип pабочих таблиц.")));
  EXPECT_EQ(f.shots[2].Char(15, 8), 0xC9);
}

TEST(ChooseTableTypeTest, WithoutMemoryForThePanelTheQuestionIsStillAsked) {
  UiFixture f;
  // A window that already exists before the call lets the test show that ChooseTableType closes
  // only its own window.
  ASSERT_EQ(ui::OpenWindow(f.ui, 1, 1, 10, 1, 0), 0);  // someone else's window
  // Room for the question's box and cursor, not for the panel as well.
  f.LimitHeap(54 * 7 * 2 + 16 + 10);
  f.tm.Type({keys::kEnter});
  RunOptions options;
  EXPECT_EQ(ChooseTableType(f.ui, options), 0);
  EXPECT_EQ(options.tableType, kGeneralTables);
  // Running out of memory for the panel does not stop the question, and Enter still chooses
  // General.
  EXPECT_EQ(f.ui.windows.size(), 1u) << "only the panel's own window is closed";
}

TEST(AskPersonalTableDirTest, GivesAnUpperCaseDirectoryWithABackslash) {
  struct Case {
    const char* current;
    std::vector<KeyCode> keys;
    std::optional<std::string> result;
  };
  // The current text is upper-cased and gets a trailing backslash. The first typed character
  // replaces the whole proposal, and deleting all six characters leaves only "\". Only a to z are
  // upper-cased, so 0xA0 passes unchanged. Esc and F10 both give no directory.
  const Case cases[] = {
      {"C:\\VD\\", {keys::kEnter}, "C:\\VD\\"},
      {"c:\\tables", {keys::kEnter}, "C:\\TABLES\\"},
      {"C:\\VD\\", {Typed('x'), keys::kEnter}, "X\\"},
      {"C:\\VD\\",
       {keys::kHome, keys::kDel, keys::kDel, keys::kDel, keys::kDel, keys::kDel, keys::kDel,
        keys::kEnter},
       "\\"},
      {"C:\\VD\\",
       {Typed('\xA0'), Typed('b'), keys::kEnter},
       "\xA0"
       "B\\"},  // only a-z change
      {"C:\\VD\\", {keys::kEsc}, std::nullopt},
      {"C:\\VD\\", {keys::kF10}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    UiFixture f;
    for (KeyCode k : c.keys) f.tm.Type({k});
    EXPECT_EQ(AskPersonalTableDir(f.ui, c.current), c.result);
    EXPECT_EQ(f.tm.keys().Remaining(), 0u);
  }
}

TEST(AskPersonalTableDirTest, DialogStandsAtColumn15Row8) {
  UiFixture f;
  f.RecordShots();
  f.tm.Type({keys::kEnter});
  EXPECT_EQ(AskPersonalTableDir(f.ui, "C:\\VD\\"), "C:\\VD\\");
  const Shot& s = f.shots.at(0);
  EXPECT_EQ(s.Char(15, 8), 0xC9);
  EXPECT_EQ(s.Attr(15, 8), 0x1B);
  EXPECT_TRUE(Shows(s, 8, ui::GetString(30)));
  // The proposal is shown from column 16 of row 14 in attribute 70h, followed by a space.
  EXPECT_EQ(s.Text(16, 14, 7), std::string("C:\\VD\\ "));
  EXPECT_EQ(s.Attr(16, 14), 0x70);
  EXPECT_EQ(s.cursorRow, 13);
  // The last character, "\", is at Text column 21 of row 14, and the cursor fields read one less
  // in each coordinate.
  EXPECT_EQ(s.cursorColumn, 20) << "on the last character";
  // The prompt appears without sounding the speaker.
  EXPECT_EQ(s.speakerTones, 0u);
}

}  // namespace
}  // namespace ravex::driver
