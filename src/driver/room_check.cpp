/*
 * Decides whether a new table would fit beside the old one on the old table's disk.
 */
#include "driver/room_check.h"

#include <string>

namespace ravex::driver {

namespace {

inline constexpr double kRoomFactor = 1.2;

}  // namespace

int16_t HasRoomForUpdate(support::Runtime& rt, const tables::TableContext& oldTable) {
  const uint32_t left = static_cast<uint32_t>(tables::TableBytesLeft(oldTable));
  const uint32_t kilobytes = left >> 10;
  const std::string& path = oldTable.path;
  const char drive = path.size() >= 2 && path[1] == ':'
                         ? path[0]
                         : static_cast<char>('A' + rt.dos().CurrentDrive());
  const uint32_t free = FreeKilobytes(rt, drive);
  // For example, 5000 bytes left gives 4 KB, raised to 4.8, so 4 KB free yields 1 and 5 KB free
  // yields 0.
  return kilobytes * kRoomFactor >= free ? 1 : 0;
}

}  // namespace ravex::driver
