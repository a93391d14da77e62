// Whether a new table fits beside the old one.  The free space is counted in
// kilobytes through halvings so that no product passes 32 bits.
#include "driver/process_drive.h"

namespace ravex::driver {

namespace {

inline constexpr double kRoomFactor = 1.2;

bool HasExtendedFreeSpace(platform::DosVersion v) {
  return v.major > 7 || (v.major == 7 && v.minor >= 10);
}

char UpperDrive(char d) {
  return d >= 'a' && d <= 'z' ? static_cast<char>(d - 'a' + 'A') : d;
}

}  // namespace

// Up to ten halvings divide the product by 1024 and go to the first factor above 1, then the
// second, then the third. Example: 100, 512, 4 (200 KiB exactly): 100 reaches 1 after six
// halvings, 512 reaches 32 after four, giving 128. If every factor is 0 or 1 before ten halvings,
// the result is 0.
uint32_t HalvedProduct(int32_t a, int32_t b, int32_t c) {
  for (int i = 0; i < 10; ++i) {
    if (a != 0 && a != 1) {
      a >>= 1;
    } else if (b != 0 && b != 1) {
      b >>= 1;
    } else if (c != 0 && c != 1) {
      c >>= 1;
    } else {
      return 0;
    }
  }
  return static_cast<uint32_t>(a) * static_cast<uint32_t>(b) * static_cast<uint32_t>(c);
}

uint32_t FreeKilobytes(support::Runtime& rt, char drive) {
  drive = UpperDrive(drive);
  if (drive < 'A' || drive > 'Z') return 0;
  platform::Dos& dos = rt.dos();
  if (!HasExtendedFreeSpace(dos.Version())) {
    platform::FreeSpace fs;
    if (dos.GetFreeSpace(static_cast<uint8_t>(drive - 'A' + 1), fs) != 0 ||
        fs.sectorsPerCluster == 0xFFFF)
      return 0;
    return HalvedProduct(fs.availableClusters, fs.bytesPerSector, fs.sectorsPerCluster);
  }
  const char root[] = {drive, ':', '\\', '\0'};
  platform::ExtFreeSpace ext;
  if (dos.GetExtFreeSpace(root, ext) != 0) return 0;
  uint32_t available = ext.availableClusters;
  // The available count is cut to 16 bits when the drive has fewer than 65536 clusters or the
  // count exceeds the total.
  if (ext.totalClusters < 65536 || ext.totalClusters < available) available &= 0xFFFF;
  return HalvedProduct(static_cast<int32_t>(ext.sectorsPerCluster),
                       static_cast<int32_t>(ext.bytesPerSector), static_cast<int32_t>(available));
}

int16_t HasRoomForUpdate(support::Runtime& rt, const tables::TableContext& oldTable) {
  const uint32_t left = static_cast<uint32_t>(tables::TableBytesLeft(oldTable));
  const uint32_t kilobytes = left >> 10;
  const std::string& path = oldTable.path;
  const char drive = path.size() >= 2 && path[1] == ':'
                         ? path[0]
                         : static_cast<char>('A' + rt.dos().CurrentDrive());
  const uint32_t free = FreeKilobytes(rt, drive);
  // 1 when the old table's bytes left, in kilobytes and raised by a fifth, reach the drive's free
  // kilobytes; a failed free-space query gives 0 free and so 1.
  return kilobytes * kRoomFactor >= free ? 1 : 0;
}

}  // namespace ravex::driver
