/*
 * Checks CriticalErrorHandler, which answers DOS critical errors. While retry is allowed, it first
 * answers Retry silently a few times, counted in ui.silentRetries. It then shows a box titled with
 * the drive or device, with a line for the error code and buttons for the answers the flags allow,
 * returns the box's answer and restarts the count. Later tests install the handler into the
 * emulated DOS, raise write-protect and not-ready errors through real calls, and check that the
 * handler leaves with its Ui.
 */
#include "ui/critical_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "text_helpers.h"
#include "ui/resources.h"
#include "ui_fixture.h"

namespace ravex::ui {
namespace {

namespace keys = platform::keys;
using platform::CriticalAnswer;
using platform::KeyCode;
using testing::Cp;
using testing::Shot;
using testing::UiFixture;

// These flags offer all three answers, so all three buttons appear.
constexpr uint8_t kRetryFailIgnore =
    platform::kCritAllowRetry | platform::kCritAllowFail | platform::kCritAllowIgnore;
constexpr int kBoxX = 15, kBoxY = 8, kBoxWidth = 50;

// Reads the top frame row and drops the frame's fill bytes on both sides of the title.
std::string TitleOf(const Shot& s) {
  const std::string top = s.Text(kBoxX + 1, kBoxY, kBoxWidth);
  const std::size_t from = top.find_first_not_of('\xCD');
  // With fill ending before from = 12 and resuming after to = 33, the title is the 20 bytes from
  // 13, dropping the frame's blanks at 12 and 33 but keeping the record's own.
  const std::size_t to = top.find_last_not_of('\xCD');
  // DrawFrame puts a blank of its own on each side of the title.
  return from == std::string::npos ? "" : top.substr(from + 1, to - from - 1);
}

// The box has one text line at kBoxY + 1 and its buttons at kBoxY + 2, so the bottom frame is at
// kBoxY + 3 and the shadow row at kBoxY + 4.
std::string LineOf(const Shot& s) {
  return s.Text(kBoxX + 1, kBoxY + 1, kBoxWidth);
}

std::string ButtonsOf(const Shot& s) {
  return s.Text(kBoxX + 1, kBoxY + 2, kBoxWidth);
}

TEST(CriticalErrorTest, FourSilentRetriesThenTheBox) {
  UiFixture f;
  f.FillPattern();
  const auto before = f.Screen();
  f.RecordShots();
  f.tm.Type({keys::kEnter});
  // The first four errors answer Retry without drawing; the fifth brings up the box, where Enter
  // takes the first button, Retry.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(CriticalErrorHandler(f.ui, platform::kCritNotReady, kRetryFailIgnore, 0),
              CriticalAnswer::kRetry);
    EXPECT_TRUE(f.shots.empty()) << "no box yet";
  }
  EXPECT_EQ(CriticalErrorHandler(f.ui, platform::kCritNotReady, kRetryFailIgnore, 0),
            CriticalAnswer::kRetry);
  ASSERT_EQ(f.shots.size(), 1u);
  const Shot& s = f.shots[0];
  EXPECT_EQ(TitleOf(s), Cp(" Ошибка на диске A:! "));
  const std::string text = Cp("Устройство не готово!");
  EXPECT_EQ(
      LineOf(s).substr(static_cast<std::size_t>((kBoxWidth - testing::Len(text)) / 2), text.size()),
      text);
  EXPECT_NE(ButtonsOf(s).find(Cp("  Повторить  ")), std::string::npos);
  EXPECT_NE(ButtonsOf(s).find(Cp("  Прервать  ")), std::string::npos);
  EXPECT_NE(ButtonsOf(s).find(Cp(" Игнорировать ")), std::string::npos);
  EXPECT_EQ(s.Attr(kBoxX, kBoxY), 0x4E);
  EXPECT_EQ(s.Attr(kBoxX + kBoxWidth + 3, kBoxY + 4), 0x07) << "shadow";
  // Unlike ShowChoice, this box makes no sound.
  EXPECT_EQ(s.speakerTones, 0u);
  EXPECT_EQ(f.Screen(), before);
  // The box starts the count afresh.
  EXPECT_EQ(f.ui.silentRetries, 0);
  // After the reset the next error is silent again, so no second shot appears.
  EXPECT_EQ(CriticalErrorHandler(f.ui, platform::kCritNotReady, kRetryFailIgnore, 0),
            CriticalAnswer::kRetry);
  EXPECT_EQ(f.shots.size(), 1u);
}

TEST(CriticalErrorTest, AnswersTitlesAndButtons) {
  struct Case {
    const char* name;
    uint8_t code, flags, drive;
    std::vector<KeyCode> keys;
    CriticalAnswer answer;
    const char* title;
    const char* line;  // without its "~"
    bool ignoreButton;
  };
  // Drives count from 0 for A, so 2 is C and 25 is Z. Right moves from Retry to the abort button,
  // Left wraps to Ignore and Esc answers Fail; without Ignore, two Rights wrap back to Retry.
  // kCritNotDisk gives a device title, and a code past the table shows the same line as code 12.
  const Case cases[] = {
      {"retry",
       0,
       kRetryFailIgnore,
       2,
       {keys::kEnter},
       CriticalAnswer::kRetry,
       " Ошибка на диске C:! ",
       "Защита записи!",
       true},
      {"abort",
       0,
       kRetryFailIgnore,
       25,
       {keys::kRight, keys::kEnter},
       CriticalAnswer::kFail,
       " Ошибка на диске Z:! ",
       "Защита записи!",
       true},
      {"Esc",
       11,
       kRetryFailIgnore,
       1,
       {keys::kEsc},
       CriticalAnswer::kFail,
       " Ошибка на диске B:! ",
       "Read fault!",
       true},
      {"ignore",
       10,
       kRetryFailIgnore,
       0,
       {keys::kLeft, keys::kEnter},
       CriticalAnswer::kIgnore,
       " Ошибка на диске A:! ",
       "Принтер не готов!",
       true},
      {"hot keys do nothing here",
       12,
       kRetryFailIgnore,
       0,
       {keys::kF10, keys::kF1, keys::kRight, keys::kEnter},
       CriticalAnswer::kFail,
       " Ошибка на диске A:! ",
       "General failure!",
       true},
      {"no Ignore offered",
       2,
       platform::kCritAllowRetry | platform::kCritAllowFail,
       0,
       {keys::kRight, keys::kRight, keys::kEnter},
       CriticalAnswer::kRetry,
       " Ошибка на диске A:! ",
       "Устройство не готово!",
       false},
      {"device",
       9,
       kRetryFailIgnore | platform::kCritNotDisk,
       0,
       {keys::kRight, keys::kEnter},
       CriticalAnswer::kFail,
       " Ошибка устpойства! ",
       "Принтер не готов!",
       true},
      {"sharing violation shows an empty line",
       13,
       kRetryFailIgnore,
       2,
       {keys::kEsc},
       CriticalAnswer::kFail,
       " Ошибка на диске C:! ",
       "",
       true},
      {"codes past the table",
       40,
       kRetryFailIgnore,
       2,
       {keys::kEsc},
       CriticalAnswer::kFail,
       " Ошибка на диске C:! ",
       "General failure!",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiFixture f;
    f.ui.silentRetries = kSilentRetries;  // the retries are used up
    f.LimitHeap(0);                       // the box needs no memory
    f.RecordShots();
    for (KeyCode k : c.keys) f.tm.Type({k});
    EXPECT_EQ(CriticalErrorHandler(f.ui, c.code, c.flags, c.drive), c.answer);
    EXPECT_EQ(f.tm.keys().Remaining(), 0u);
    // No key in the box sets a stop code, F10 included.
    EXPECT_EQ(f.rt.stopCode, 0);
    const Shot& s = f.shots.at(0);
    EXPECT_EQ(TitleOf(s), Cp(c.title));
    const std::string line = Cp(c.line);
    if (line.empty()) {
      // A code with no text leaves the line all blanks.
      EXPECT_EQ(LineOf(s), std::string(kBoxWidth, ' '));
    } else {
      EXPECT_NE(LineOf(s).find(line), std::string::npos);
    }
    EXPECT_EQ(ButtonsOf(s).find(Cp(" Игнорировать ")) != std::string::npos, c.ignoreButton);
  }
}

TEST(CriticalErrorTest, WithoutRetryTheBoxComesAtOnce) {
  UiFixture f;
  f.ui.silentRetries = 2;
  f.tm.Type({keys::kEsc});
  // Without kCritAllowRetry no silent retry is spent: the box comes at once and the count is
  // reset.
  EXPECT_EQ(CriticalErrorHandler(f.ui, 2, platform::kCritAllowFail, 0), CriticalAnswer::kFail);
  EXPECT_EQ(f.tm.keys().Remaining(), 0u);
  EXPECT_EQ(f.ui.silentRetries, 0);
}

// A write to a write-protected drive goes through DOS to the installed handler.
TEST(CriticalErrorTest, RealWriteToAReadOnlyDriveReachesTheBox) {
  platform::testing::TestMachineOptions options;
  // Drive A is read-only, so creating a file on it raises a write-protect error.
  options.drives = {{'C', "", false}, {'A', "", true}};
  UiFixture f(options);
  InstallCriticalErrorHandler(f.ui);
  // Count what DOS asks the installed handler.
  platform::CriticalErrorHandler installed = f.machine().dos().GetCriticalErrorHandler();
  int asked = 0;
  // Wraps the installed handler to count the calls without changing its answers.
  f.machine().dos().SetCriticalErrorHandler([&](uint8_t code, uint8_t flags, uint8_t drive) {
    ++asked;
    return installed(code, flags, drive);
  });
  f.RecordShots();
  f.tm.Type({keys::kRight, keys::kEnter});  // "  Прервать  "
  int16_t handle = -1;
  EXPECT_NE(f.machine().dos().Create("A:\\NEW.TXT", 0, handle), 0);
  EXPECT_EQ(asked, 5) << "four silent retries, then the box";
  ASSERT_EQ(f.shots.size(), 2u);
  EXPECT_EQ(TitleOf(f.shots[0]), Cp(" Ошибка на диске A:! "));
  EXPECT_NE(LineOf(f.shots[0]).find(Cp("Защита записи!")), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(f.tm.HostDir('A') / "NEW.TXT"));

  // Retry in the box tries again: the drive is still protected, so four
  // more silent retries and the box once more, now answered Ignore.
  f.tm.Type({keys::kEnter, keys::kLeft, keys::kEnter});
  EXPECT_NE(f.machine().dos().Create("A:\\NEW.TXT", 0, handle), 0);
  // The second create adds ten calls: four silent, the box answered Retry, four more silent and
  // the box answered Ignore.
  EXPECT_EQ(asked, 15);
  EXPECT_EQ(f.tm.keys().Remaining(), 0u);
  // Even with Ignore the create fails and no file appears in the host folder.
  EXPECT_FALSE(std::filesystem::exists(f.tm.HostDir('A') / "NEW.TXT"));
}

TEST(CriticalErrorTest, DriveNotReadyReachesTheBox) {
  platform::testing::TestMachineOptions options;
  // Drive B points to a host folder that does not exist, so opening on it reports the drive not
  // ready.
  options.drives = {{'C', "", false}, {'B', "/nonexistent/ravex-drive-b", false}};
  UiFixture f(options);
  InstallCriticalErrorHandler(f.ui);
  f.RecordShots();
  f.tm.Type({keys::kEsc});
  int16_t handle = -1;
  EXPECT_NE(f.machine().dos().Open("B:\\X.EXE", 0, handle), 0);
  // Esc answers Fail at once, so only one box is drawn.
  ASSERT_EQ(f.shots.size(), 1u);
  EXPECT_EQ(TitleOf(f.shots[0]), Cp(" Ошибка на диске B:! "));
  EXPECT_NE(LineOf(f.shots[0]).find(Cp("Устройство не готово!")), std::string::npos);
}

TEST(CriticalErrorTest, HandlerGoesWithTheUi) {
  platform::testing::TestMachine tm;
  support::Runtime rt(tm.machine());
  {
    Ui ui(rt);
    InstallCriticalErrorHandler(ui);
    EXPECT_TRUE(tm.machine().dos().GetCriticalErrorHandler());
  }
  // Destroying the Ui takes the handler out of DOS again.
  EXPECT_FALSE(tm.machine().dos().GetCriticalErrorHandler());
}

}  // namespace
}  // namespace ravex::ui
