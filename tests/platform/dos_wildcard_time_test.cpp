/*
 * Checks two small pieces of DOS behaviour against tables of expected results. The first is
 * wildcard matching of a name split into base and extension at its last dot, plus the test for
 * whether a pattern holds wildcards at all. The second is packing a calendar time into the 16-bit
 * time and date words of a directory entry. Every time row is checked in both directions, so
 * packing and unpacking must agree. Times outside the representable range must clamp to the first
 * or last stamp.
 */
#include <gtest/gtest.h>

#include "platform/dos_time.h"
#include "platform/wildcard.h"

namespace ravex::platform {
namespace {

// The rows follow DOS rules, not glob rules: a pattern with no dot matches only names with no
// extension. A * or ? works within one part, so FI*X still matches FILE. A trailing ? may match
// nothing, but one in the middle may not.
TEST(DosWildcard, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "FILE.TXT", true},
      {"*.*", "FILE", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.*", ".PROFILE", true},
      {"*", "FILE", true},
      {"*", "FILE.TXT", false},  // no dot in the pattern: no extension allowed
      {"*.", "FILE", true},
      {"*.", "FILE.TXT", false},
      {"*.EXE", "RUN.EXE", true},
      {"*.EXE", "RUN.COM", false},
      {"*.EXE", "RUN.EXE.BAK", false},
      {"*.GZ", "ARCHIVE.TAR.GZ", true},  // split at the last dot
      {"ARCHIVE.TAR.*", "ARCHIVE.TAR.GZ", true},
      {"?.TXT", "A.TXT", true},
      {"?.TXT", ".TXT", true},  // ? matches nothing at the end of the part
      {"??.TXT", "A.TXT", true},
      {"?.TXT", "AB.TXT", false},
      {"F?O", "FO", false},  // but not in the middle
      {"F?O", "FXO", true},
      {"FILE.???", "FILE", true},
      {"FILE.???", "FILE.C", true},
      {"FILE.???", "FILE.HTML", false},
      {"FI*", "FILE", true},
      {"FI*X", "FILE", true},  // * swallows the rest of its part, as on DOS
      {"*E.TXT", "ZZZ.TXT", true},
      {"RAVEXE-C.\xB0\xB0\xB0", "RAVEXE-C.\xB0\xB0\xB0", true},
      {"RAVEXE-C.\xB0\xB0\xB0", "RAVEXE-C.\xB0\xB0", false},
      {"FILE.TXT", "FILE.TXT", true},
      {"FILE.TXT", "FILE.TX", false},
      {"FILE.TXT", "FILEX.TXT", false},
      {"", "", true},
      {"", "A", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchDosWildcard(c.pattern, c.name), c.match)
        << "pattern " << c.pattern << " name " << c.name;
  EXPECT_TRUE(HasDosWildcards("A*.TXT"));
  EXPECT_TRUE(HasDosWildcards("A?"));
  EXPECT_FALSE(HasDosWildcards("A.TXT"));
}

// The time word is hour<<11 | minute<<5 | seconds/2, and the date word is (year-1980)<<9 |
// month<<5 | day. For example, 2107-12-31 23:59:58 gives 127<<9 | 12<<5 | 31 = 0xFF9F and 23<<11 |
// 59<<5 | 29 = 0xBF7D.
TEST(DosTime, PackingAndUnpacking) {
  struct Case {
    DosDateTime t;
    uint16_t time, date;
  } cases[] = {
      {{1980, 1, 1, 0, 0, 0}, 0x0000, 0x0021},
      {{2107, 12, 31, 23, 59, 58}, 0xBF7D, 0xFF9F},
      {{1999, 12, 31, 12, 30, 44}, 0x63D6, 0x279F},
      {{2024, 2, 29, 1, 2, 4}, 0x0842, 0x585D},
  };
  for (const auto& c : cases) {
    const DosStamp s = PackDosStamp(c.t);
    EXPECT_EQ(s.time, c.time) << c.t.year;
    EXPECT_EQ(s.date, c.date) << c.t.year;
    EXPECT_EQ(UnpackDosStamp(c.time, c.date), c.t) << c.t.year;
  }
  // PackDosDate must be constexpr to pass a static_assert; 1<<5 | 1 = 0x21.
  static_assert(PackDosDate(1980, 1, 1) == 0x21, "usable at compile time");
}

// An odd second rounds down, so 31 and 30 pack alike. Any time before 1980 clamps to the first
// stamp, and any time after 2107 clamps to the last.
TEST(DosTime, TwoSecondResolutionAndClamping) {
  EXPECT_EQ(PackDosStamp({2000, 6, 15, 10, 20, 31}), PackDosStamp({2000, 6, 15, 10, 20, 30}));
  const DosStamp first{0x0000, 0x0021};
  const DosStamp last{0xBF7D, 0xFF9F};
  EXPECT_EQ(PackDosStamp({1979, 12, 31, 23, 59, 59}), first);
  EXPECT_EQ(PackDosStamp({1970, 1, 1, 0, 0, 0}), first);
  EXPECT_EQ(PackDosStamp({2108, 1, 1, 0, 0, 0}), last);
  EXPECT_EQ(PackDosStamp({9999, 6, 6, 6, 6, 6}), last);
}

}  // namespace
}  // namespace ravex::platform
