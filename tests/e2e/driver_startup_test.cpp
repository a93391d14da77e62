// The cure module's start-up as a user meets it: command-line errors on
// standard output, the title and status lines, and the screen put back.
#include <gtest/gtest.h>

#include "helpers/run_binary.h"

namespace ravex::testing {
namespace {

// Each command-line case below expects these messages in the order the program prints them, for
// example an unknown option followed by the general parameter message.
const std::string kUnknownOption = "Задана неизвестная опция или не указана буква диска\n";
const std::string kPathTooLong = "Указан слишком длинный путь.\n";
const std::string kBadParameter = "Неизвестный паpаметp.\n";

// Every malformed command line, including an empty one that prints nothing, ends with status 99,
// prints exactly the listed text and never reaches the screen; the /T case passes a path of 88
// characters, which is refused as too long.
TEST(StartUp, CommandLineErrorsEndWith99) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{}, ""},
      {{"/X", "C:"}, kUnknownOption + kBadParameter},
      {{"/C"}, kBadParameter},
      {{"/MOX", "C:"}, kBadParameter},
      {{"C:", "/T"}, kBadParameter},
      {{"C:", "/T" + std::string(86, 'D')}, kPathTooLong + kBadParameter},
      {{"Ж:x"}, kBadParameter},
  };
  // Each case gets a fresh HeadlessRun with only C: mounted, so no output, status or screen
  // carries over from the previous case.
  for (const auto& c : cases) {
    HeadlessRun run;
    run.Mount('C');
    const RunResult r = run.Run(RAVEXCM_PATH, c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_EQ(r.status, 99);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.screen.find("Ravex"), std::string::npos) << "no screen before the command line";
  }
}

// The DOS version comes from the environment; any version below 3.20 stops the program with status
// 99 and a single message.
TEST(StartUp, OldDosIsRefused) {
  HeadlessRun run;
  run.Mount('C');
  run.Env("RAVEX_DOS_VERSION", "3.10");
  const RunResult r = run.Run(RAVEXCM_PATH, {"/C", "C:"});
  EXPECT_EQ(r.status, 99);
  EXPECT_EQ(r.out, "Пpостите, для запуска пpогpаммы нужна веpсия Dos 3.20 или более поздняя!\n");
}

TEST(StartUp, TitleLineAndRestoredScreen) {
  HeadlessRun run;
  run.Mount('C');
  run.Keys("Enter");  // the drive has no TransferFile: message 1
  const RunResult r = run.Run(RAVEXCM_PATH, {"/C", "C:"});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto screens = HeadlessRun::Screens(r.screen);
  ASSERT_FALSE(screens.empty());
  // The user's screen (blank on a fresh machine) is back at the end.
  EXPECT_EQ(HeadlessRun::Row(screens.back(), 1), std::string(80, ' '));
}

// Both /A and the /W form keep the program's own last screen instead of restoring the user's: the
// title row, the shaded second row and the status line on row 25 must still be there.
TEST(StartUp, NoScreenRestoreKeepsTheProgramScreen) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/A", "/C", "C:"},
        std::vector<std::string>{"/W", "C:\\", "/C", "C:"}}) {
    HeadlessRun run;
    run.Mount('C');
    run.Keys("Enter");  // the drive has no TransferFile: message 1
    const RunResult r = run.Run(RAVEXCM_PATH, args);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto screens = HeadlessRun::Screens(r.screen);
    ASSERT_FALSE(screens.empty());
    const std::string title = HeadlessRun::Row(screens.back(), 1);
    EXPECT_NE(title.find("Антивиpусная пpогpамма          Ravex Cure Module      v4.03"),
              std::string::npos)
        << title;
    EXPECT_NE(HeadlessRun::Row(screens.back(), 2).find("░░░░"), std::string::npos);
    const std::string status = HeadlessRun::Row(screens.back(), 25);
    // rfind from position 0 only matches at the start, so this is a prefix test.
    EXPECT_EQ(status.rfind(" C: │F1=Help│", 0), 0u) << status;
  }
}

}  // namespace
}  // namespace ravex::testing

namespace ravex::testing {
namespace {

// True as soon as one screen split out of the dump contains the text; an empty dump gives false.
bool AnyScreenHas(const std::string& dump, const std::string& text) {
  for (const auto& s : HeadlessRun::Screens(dump))
    if (s.find(text) != std::string::npos) return true;
  return false;
}

// Without /C the table type is asked: Esc Esc leaves it with the warning, F1 adds the help first,
// and F10 ends without either; every path exits with status 3.
TEST(TableTypeQuestion, AbandonedOrEnded) {
  struct Case {
    std::string keys;
    bool sawMessage310;
    bool sawHelp;
  } cases[] = {
      {"Esc Esc", true, false},
      {"F1 Enter Esc Esc", true, true},
      {"F10", false, false},
  };
  for (const auto& c : cases) {
    HeadlessRun run;
    run.Mount('C');
    run.Keys(c.keys);
    const RunResult r = run.Run(RAVEXCM_PATH, {"C:"});
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(AnyScreenHas(r.screen, "Общие"));
    EXPECT_EQ(AnyScreenHas(r.screen, "Вы не выбpали тип pабочих таблиц."), c.sawMessage310);
    EXPECT_EQ(AnyScreenHas(r.screen, "Нажмите любую клавишу"), c.sawHelp);
  }
}

}  // namespace
}  // namespace ravex::testing
