#include "host_console.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace ravex::checker {

namespace {
// Often enough to look alive, rarely enough to cost nothing.
constexpr std::size_t kProgressEvery = 64;
}  // namespace

platform::DosStamp HostNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return {};
  platform::DosDateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return platform::PackDosStamp(t);
}

std::function<void(std::size_t)> MakeProgressLine() {
  if (!::isatty(STDERR_FILENO)) return {};
  return [](std::size_t files) {
    if (files == 0) {
      std::fputs("\r                              \r", stderr);
    } else if (files % kProgressEvery == 0) {
      std::fprintf(stderr, "\r%zu files checked", files);
    } else {
      return;
    }
    std::fflush(stderr);
  };
}

}  // namespace ravex::checker
