// Standard output, the clock and the speaker of the host.
#include "platform/host/host_output.h"

#include <gtest/gtest.h>

#include "platform/cp866.h"
#include "platform/host/host_clock.h"
#include "platform/host/printable_text.h"

namespace ravex::platform::host {
namespace {

// Each case gets a fresh converter and appends Finish(), so a carriage return held back at the end
// of the input still reaches the output. Only a CR directly before LF is dropped; bell, backspace,
// tab and LF pass unchanged, while 0x01 and 0x7f become ☺ and ⌂ and a zero byte becomes a space.
TEST(HostStdout, Cp866BecomesUtf8AndDosLineEndsHostOnes) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string(CP866("Неверный параметр\r\n")), "Неверный параметр\n"},
      {"a\rb", "a\rb"},
      {"\r\r\n", "\r\n"},
      {"\a\b\t\n", "\a\b\t\n"},
      {std::string("\x01\x7f\x00\xb0", 4), "☺⌂ ░"},
      {std::string(CP866("№ Ёё")), "№ Ёё"},
  };
  for (const auto& [in, out] : cases) {
    StdoutConverter c;
    EXPECT_EQ(c.Convert(in) + c.Finish(), out) << in;
  }
}

// The converter keeps state between writes: a trailing CR is held until the next byte shows
// whether LF follows. Here the held CR is dropped before \n, released as a plain CR before x, and
// released once by Finish; a second Finish has nothing left.
TEST(HostStdout, LineEndSplitAcrossWrites) {
  StdoutConverter c;
  EXPECT_EQ(c.Convert("one\r"), "one");
  EXPECT_EQ(c.Convert("\ntwo\r"), "\ntwo");
  EXPECT_EQ(c.Convert("x"), "\rx");
  EXPECT_EQ(c.Convert("\r"), "");
  EXPECT_EQ(c.Finish(), "\r");
  EXPECT_EQ(c.Finish(), "");
}

TEST(HostStderr, ControlsInEchoedInputAreEscaped) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"C:\\VD\\TABLES", "C:\\VD\\TABLES"},
      {"\x1b[2J", "\\x1b[2J"},
      {std::string("a\0b\n\r\t\x7f", 7), "a\\x00b\\x0a\\x0d\\x09\\x7f"},
      {"\xc2\x9b"
       "1m",
       "\\u009b1m"},  // C1 CSI in UTF-8
      {"\x9b"
       "1m \xff\xc3",
       "\\x9b1m \\xff\\xc3"},               // not UTF-8 at all
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {"RAVEXE-C.\xe2\x96\x91 \xc2\xa0\xd0\x96", "RAVEXE-C.\xe2\x96\x91 \xc2\xa0\xd0\x96"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.in), c.out) << c.in;
}

TEST(HostClock, TicksAtTimesOfDay) {
  // Counts are truncated, not rounded: 0.05 s gives 0, 0.06 s gives 1 and one second gives 18.
  const std::pair<double, uint32_t> cases[] = {
      {0.0, 0},          {0.05, 0},           {0.06, 1},          {1.0, 18}, {3600.0, 65543},
      {43200.0, 786520}, {86399.99, 1573039}, {86400.5, 1573039},  // a leap second stays before
                                                                   // midnight
  };
  for (const auto& [seconds, ticks] : cases)
    EXPECT_EQ(TicksAtSecondOfDay(seconds), ticks) << seconds;
}

TEST(HostClock, HostTicksLieWithinTheDay) {
  HostClock clock;
  EXPECT_LT(clock.Ticks(), 0x1800B0u);
}

// A ring comes only from a NoSound that ends a Sound, and a second Sound before it is the same
// beep. A null callback must still be accepted.
TEST(HostSpeaker, OneRingPerBeep) {
  int rings = 0;
  BellSpeaker speaker([&rings] { ++rings; });
  speaker.NoSound();  // nothing was sounding
  EXPECT_EQ(rings, 0);
  speaker.Sound(500);
  speaker.Sound(1500);
  speaker.NoSound();
  EXPECT_EQ(rings, 1);
  speaker.NoSound();
  EXPECT_EQ(rings, 1);
  speaker.Sound(500);
  speaker.NoSound();
  EXPECT_EQ(rings, 2);
  BellSpeaker silent(nullptr);
  silent.Sound(500);
  silent.NoSound();
}

}  // namespace
}  // namespace ravex::platform::host
