#include "platform/host/host_clock.h"

#include <cerrno>
#include <ctime>

namespace ravex::platform::host {

namespace {
constexpr double kTicksPerDay = 1573040.0;
constexpr double kSecondsPerDay = 86400.0;
}  // namespace

uint32_t TicksAtSecondOfDay(double secondsSinceMidnight) {
  if (secondsSinceMidnight < 0) secondsSinceMidnight = 0;
  const double ticks = secondsSinceMidnight * kTicksPerDay / kSecondsPerDay;
  // A leap second (23:59:60) must not reach the midnight count.
  return ticks >= kTicksPerDay ? static_cast<uint32_t>(kTicksPerDay) - 1
                               : static_cast<uint32_t>(ticks);
}

uint32_t HostClock::Ticks() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Table work asks the clock for every record; the local time of day only
  // needs working out once a second.
  if (now.tv_sec != cachedSecond_) {
    struct tm local {};
    ::localtime_r(&now.tv_sec, &local);
    cachedSecond_ = now.tv_sec;
    cachedSecondOfDay_ = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  }
  const double seconds = cachedSecondOfDay_ + static_cast<double>(now.tv_nsec) / 1e9;
  return TicksAtSecondOfDay(seconds);
}

void HostClock::DelayMs(uint32_t ms) {
  struct timespec left {
    static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L
  };
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void BellSpeaker::NoSound() {
  if (sounding_ && ring_) ring_();
  sounding_ = false;
}

}  // namespace ravex::platform::host
