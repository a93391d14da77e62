// DOS packed time and date words, as a directory entry holds them:
//   time: hour << 11 | minute << 5 | second / 2
//   date: (year - 1980) << 9 | month << 5 | day
// A stamp can only say 1980-01-01 00:00:00 to 2107-12-31 23:59:58, so a
// moment outside that range is clamped to the nearest end rather than wrapped
// into a nonsense date.
#pragma once

#include <cstdint>

namespace ravex::platform {

struct DosDateTime {
  int year = 1980;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend constexpr bool operator==(const DosDateTime&, const DosDateTime&) = default;
};

struct DosStamp {
  uint16_t time = 0;
  uint16_t date = 0;
  friend constexpr bool operator==(DosStamp, DosStamp) = default;
};

inline constexpr int kDosFirstYear = 1980;
inline constexpr int kDosLastYear = 2107;

constexpr uint16_t PackDosTime(int hour, int minute, int second) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

constexpr uint16_t PackDosDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - kDosFirstYear) << 9) | (month << 5) | day);
}

// Packs a calendar moment; the fields must already be a valid date and time.
constexpr DosStamp PackDosStamp(const DosDateTime& t) {
  if (t.year < kDosFirstYear) return {PackDosTime(0, 0, 0), PackDosDate(kDosFirstYear, 1, 1)};
  if (t.year > kDosLastYear) return {PackDosTime(23, 59, 58), PackDosDate(kDosLastYear, 12, 31)};
  return {PackDosTime(t.hour, t.minute, t.second), PackDosDate(t.year, t.month, t.day)};
}

// The fields exactly as stored; a damaged stamp may give month 0 or hour 31,
// which the caller has to cope with.
constexpr DosDateTime UnpackDosStamp(uint16_t time, uint16_t date) {
  DosDateTime t;
  t.year = kDosFirstYear + (date >> 9);
  t.month = (date >> 5) & 0x0F;
  t.day = date & 0x1F;
  t.hour = time >> 11;
  t.minute = (time >> 5) & 0x3F;
  t.second = (time & 0x1F) * 2;
  return t;
}

}  // namespace ravex::platform
