// The cure module's start-up as a user meets it: command-line errors on
// standard output, the title and status lines, and the screen put back.
#include <gtest/gtest.h>

#include "helpers/run_binary.h"

namespace ravex::testing {
namespace {

const std::string kUnknownOption = "Задана неизвестная опция или не указана буква диска\n";
const std::string kPathTooLong = "Указан слишком длинный путь.\n";
const std::string kBadParameter = "Неизвестный паpаметp.\n";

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
  const RunResult r = run.Run(RAVEXCM_PATH, {"/C", "C:"});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto screens = HeadlessRun::Screens(r.screen);
  ASSERT_FALSE(screens.empty());
  // The user's screen (blank on a fresh machine) is back at the end.
  EXPECT_EQ(HeadlessRun::Row(screens.back(), 1), std::string(80, ' '));
}

TEST(StartUp, NoScreenRestoreKeepsTheProgramScreen) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/A", "/C", "C:"}, std::vector<std::string>{"/W", "C:\\", "/C", "C:"}}) {
    HeadlessRun run;
    run.Mount('C');
    const RunResult r = run.Run(RAVEXCM_PATH, args);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto screens = HeadlessRun::Screens(r.screen);
    ASSERT_FALSE(screens.empty());
    const std::string title = HeadlessRun::Row(screens.back(), 1);
    EXPECT_NE(title.find("Антивиpусная пpогpамма          Ravex Cure Module      v4.03"),
              std::string::npos)
        << title;
    EXPECT_NE(HeadlessRun::Row(screens.back(), 2).find("░░░░"), std::string::npos);
  }
}

}  // namespace
}  // namespace ravex::testing
