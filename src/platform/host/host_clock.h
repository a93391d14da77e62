// The BIOS clock and the speaker on a host.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

#include "platform/devices.h"

namespace ravex::platform::host {

// BIOS ticks at a moment of the day: 1,573,040 ticks a day (18.2065 a
// second), the count the BIOS wraps at midnight.
uint32_t TicksAtSecondOfDay(double secondsSinceMidnight);

// Ticks from the host's local time; delays sleep.
class HostClock : public Clock {
 public:
  uint32_t Ticks() override;
  void DelayMs(uint32_t ms) override;

 private:
  time_t cachedSecond_ = -1;
  double cachedSecondOfDay_ = 0;
};

// A terminal has no tone generator, only a bell: one ring for every sound
// that was switched on and off again, so the two-tone warning beep rings
// once.  Without a bell (headless) the speaker is silent.
class BellSpeaker : public Speaker {
 public:
  explicit BellSpeaker(std::function<void()> ring) : ring_(std::move(ring)) {}
  void Sound(uint16_t) override { sounding_ = true; }
  void NoSound() override;

 private:
  std::function<void()> ring_;
  bool sounding_ = false;
};

}  // namespace ravex::platform::host
