/*
 * Checks ParseCommandLine on a test machine with a fixed set of drives: the drive lists it builds,
 * its result codes, the message numbers it prints, the option values it stores and the default
 * table directory. Parse builds a fresh TestMachine and context for every call, so no case sees
 * another's state. Printed numbers come through the context's callback in the order they are
 * printed. The last test calls ListAllDrives directly.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include "platform/testing/test_machine.h"

namespace ravex::driver {
namespace {

using platform::testing::TestMachine;
using platform::testing::TestMachineOptions;

// Holds one parse: the parser's return value, the options it filled and every number handed to the
// print callback.
struct Parsed {
  int16_t result;
  RunOptions opts;
  std::vector<int> printed;
};

// Drives C, D and F mounted: "*" and /R list exactly those.
Parsed Parse(std::vector<std::string> args, std::string programPath = "C:\\TOOLS\\RAVEXCM.EXE") {
  TestMachineOptions o;
  o.drives = {{'A', "", false}, {'C', "", false}, {'D', "", false}, {'F', "", false}};
  o.programPath = programPath;
  TestMachine tm(o);
  Parsed p{};
  // The callback captures p by reference, so p has to outlive ctx; both are locals of this call.
  CommandLineContext ctx{tm.machine(), [&](int n) { p.printed.push_back(n); }};
  p.result = ParseCommandLine(ctx, std::move(args), p.opts);
  return p;
}

// Reads the letters as a zero-terminated string, so it stops at the first zero; the tests check
// the count separately.
std::string Letters(const RunOptions& o) {
  return std::string(o.drives.letters.data());
}

// "*" and "/r" each append every listed drive, and explicit letters append again without removing
// repeats, so "*" then "C:" gives "CDFC". Lower case is upper-cased, "?:" is kept as '?', and only
// "/r" sets restorationMode.
TEST(CommandLine, DriveListForms) {
  struct Case {
    std::vector<std::string> args;
    std::string letters;
    uint16_t restoration;
  } cases[] = {
      {{"c:"}, "C", 0},          {{"C:", "*"}, "CDF", 0}, {{"*", "C:"}, "CDFC", 0},
      {{"/r", "C:"}, "CDFC", 1}, {{"C:", "C:"}, "CC", 0}, {{"?:"}, "?", 0},
  };
  for (const auto& c : cases) {
    Parsed p = Parse(c.args);
    SCOPED_TRACE(c.letters);
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(Letters(p.opts), c.letters);
    EXPECT_EQ(p.opts.drives.count, c.letters.size());
    EXPECT_EQ(p.opts.restorationMode, c.restoration);
  }
}

// Twenty-seven drive arguments still give result 0: the first 26 letters are kept and the 27th, G,
// never appears.
TEST(CommandLine, TwentySeventhLetterIsDropped) {
  std::vector<std::string> args(27, "E:");
  args[26] = "G:";
  Parsed p = Parse(args);
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.opts.drives.count, 26);
  EXPECT_EQ(Letters(p.opts), std::string(26, 'E'));
}

// "/X" fails with message 24 only when it comes before "/A" or "/W" here. Options with extra
// letters and a bare "/F" fail silently, while the short forms "/fon" and "/mo" pass. A "/T" value
// of 86 characters prints 25, and 85 is accepted.
TEST(CommandLine, ErrorsAndPrintedStrings) {
  struct Case {
    std::vector<std::string> args;
    int16_t result;
    std::vector<int> printed;
  } cases[] = {
      {{"/X", "C:"}, 1, {24}},
      {{"/A", "/X", "C:"}, 0, {}},
      {{"/X", "/A", "C:"}, 1, {24}},
      {{"/W", "D:\\W", "/X", "C:"}, 0, {}},
      {{"/AB", "C:"}, 1, {}},
      {{"/MOX", "C:"}, 1, {}},
      {{"/FONT", "C:"}, 1, {}},
      {{"/F", "C:"}, 1, {}},
      {{"/fon", "/mo", "C:"}, 0, {}},
      {{"C:", "/T"}, 1, {}},
      {{"/N"}, 1, {}},
      {{"/C", "/H"}, 1, {}},
      {{"C"}, 1, {}},
      {{"CD:"}, 1, {}},
      {{"C:", "/T" + std::string(86, 'X')}, 1, {25}},
      {{"C:", "/T" + std::string(85, 'X')}, 0, {}},
      {{"C:", "/"}, 1, {24}},
      {{"C:", "/9"}, 1, {24}},
  };
  for (const auto& c : cases) {
    Parsed p = Parse(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(p.result, c.result);
    EXPECT_EQ(p.printed, c.printed);
  }
}

// A separate /T value is upper-cased and given a trailing backslash. An attached /W value also
// becomes the table directory and sets noScreenRestore. A shorter /N name is not taken, and a
// later /N does not replace the first. A later /L replaces /N, but a two-byte /L gives no name.
// Options also accept '-'.
TEST(CommandLine, OptionValues) {
  Parsed t = Parse({"/T", "d:\\tables", "C:"});
  ASSERT_EQ(t.result, 0);
  EXPECT_EQ(t.opts.tableDir, "D:\\TABLES\\");

  Parsed w = Parse({"/Wd:\\work\\", "C:"});
  ASSERT_EQ(w.result, 0);
  EXPECT_EQ(w.opts.workDir, "D:\\WORK\\");
  EXPECT_EQ(w.opts.tableDir, "D:\\WORK\\");
  EXPECT_EQ(w.opts.workDirGiven, 1);
  EXPECT_EQ(w.opts.noScreenRestore, 1);

  Parsed n11 = Parse({"/NABCDEFGH.XY", "C:"});
  EXPECT_EQ(n11.opts.customNameGiven, 0);
  Parsed n12 = Parse({"/N", "abcdefgh.xyz", "/NQQQQQQQQ.QQQ", "C:"});
  EXPECT_EQ(n12.opts.customNameGiven, 1);
  EXPECT_EQ(n12.opts.customName, "ABCDEFGH.XYZ");

  Parsed l = Parse({"/N", "QQQQQQQQ.QQQ", "/L414243444546474858595A", "C:"});
  EXPECT_EQ(l.opts.customNameGiven, 1);
  EXPECT_EQ(l.opts.customName, "ABCDEFGH.XYZ");
  Parsed lShort = Parse({"/L4142", "C:"});
  EXPECT_EQ(lShort.opts.customNameGiven, 0);

  Parsed flags = Parse({"/a", "/b", "/p", "/h", "-mo", "-fon", "C:"});
  EXPECT_EQ(flags.opts.noScreenRestore, 1);
  EXPECT_EQ(flags.opts.noBackground, 1);
  EXPECT_EQ(flags.opts.tableType, kPersonalTables);
  EXPECT_EQ(flags.opts.restoreHidden, 0);
  EXPECT_EQ(flags.opts.monochrome, 1);
  EXPECT_EQ(flags.opts.plainBackground, 1);
}

TEST(CommandLine, DefaultTableDirectory) {
  EXPECT_EQ(Parse({"C:"}).opts.tableDir, "C:\\TOOLS\\");
  EXPECT_EQ(Parse({"/R"}).opts.tableDir, "C:\\VD\\");
  // 93 characters are too many for the program's own path, 92 are fine.
  Parsed longPath = Parse({"C:"}, "C:\\" + std::string(86, 'P') + ".EXE");
  // Three characters of drive and backslash, 86 of name and 4 of extension make 93.
  EXPECT_EQ(longPath.result, 1);
  EXPECT_EQ(longPath.printed, std::vector<int>{25});
  EXPECT_EQ(Parse({"C:"}, "C:\\" + std::string(85, 'P') + ".EXE").result, 0);
}

}  // namespace
}  // namespace ravex::driver

namespace ravex::driver {
namespace {

// ListAllDrives returns how many letters it wrote, 2 here. The zeroed 27-byte buffer leaves room
// for a terminator after 26 letters, so EXPECT_STREQ can read it.
TEST(CommandLine, TheProgramsOwnDriveIsNotADisk) {
  TestMachineOptions o;
  o.drives = {{'C', "", false}, {'D', "", false}, {'Z', "", true, false}};
  TestMachine tm(o);
  char letters[27] = {};
  EXPECT_EQ(ListAllDrives(tm.machine(), letters, 27), 2);
  EXPECT_STREQ(letters, "CD");
}

}  // namespace
}  // namespace ravex::driver
