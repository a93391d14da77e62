// Standard output, the clock and the speaker of the host.
#include "platform/host/host_output.h"

#include <gtest/gtest.h>

#include "platform/cp866.h"
#include "platform/host/host_clock.h"

namespace ravex::platform::host {
namespace {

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

TEST(HostStdout, LineEndSplitAcrossWrites) {
  StdoutConverter c;
  EXPECT_EQ(c.Convert("one\r"), "one");
  EXPECT_EQ(c.Convert("\ntwo\r"), "\ntwo");
  EXPECT_EQ(c.Convert("x"), "\rx");
  EXPECT_EQ(c.Convert("\r"), "");
  EXPECT_EQ(c.Finish(), "\r");
  EXPECT_EQ(c.Finish(), "");
}

TEST(HostClock, TicksAtTimesOfDay) {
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
