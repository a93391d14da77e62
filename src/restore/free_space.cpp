/*
 * Works out a drive's free space and cluster size through the DOS free-space services the runtime
 * holds. FreeKilobytes picks the extended service on DOS 7.10 or later and the classic one
 * otherwise. Both reduce their three geometry factors to kilobytes through HalvedProduct.
 * ClusterSize asks the classic service only and falls back to 4096.
 */
#include "restore/free_space.h"

#include <cctype>
#include <string>

#include "platform/dos.h"

namespace ravex::restore {

namespace {

// Ten halvings divide by 1024, turning bytes into kilobytes.
constexpr int kHalvings = 10;
constexpr uint32_t kDefaultCluster = 4096;
constexpr uint32_t kSixteenBitClusters = 65536;

bool ExtendedServiceExists(platform::DosVersion v) {
  return v.major > 7 || (v.major == 7 && v.minor >= 10);
}

int32_t AsSigned(uint32_t v) {
  return static_cast<int32_t>(v);
}

uint32_t FromClassicService(support::Runtime& rt, char letter) {
  platform::FreeSpace space;
  // Letter A becomes drive 1 and C becomes drive 3; 0, the current drive, never reaches this path.
  const auto drive = static_cast<uint8_t>(letter - 'A' + 1);
  if (rt.dos().GetFreeSpace(drive, space) != platform::kErrNone ||
      space.sectorsPerCluster == 0xFFFF)
    return 0;
  // Available clusters come first here, so the count loses its low bits before the sector size
  // does.
  return static_cast<uint32_t>(
      HalvedProduct(space.availableClusters, space.bytesPerSector, space.sectorsPerCluster));
}

uint32_t FromExtendedService(support::Runtime& rt, char letter) {
  platform::ExtFreeSpace space;
  const std::string root{letter, ':', '\\'};
  if (rt.dos().GetExtFreeSpace(root, space) != platform::kErrNone) return 0;
  uint32_t available = space.availableClusters;
  // Counts that do not look like those of a FAT32 drive are taken as the
  // 16-bit counts of the classic service.
  if (space.totalClusters < kSixteenBitClusters || space.totalClusters < available)
    available &= 0xFFFF;
  // Sectors per cluster come first here, then bytes per sector, so the small factors take the
  // halvings before the count.
  return static_cast<uint32_t>(HalvedProduct(AsSigned(space.sectorsPerCluster),
                                             AsSigned(space.bytesPerSector), AsSigned(available)));
}

}  // namespace

int32_t HalvedProduct(int32_t a, int32_t b, int32_t c) {
  // 0 and 1 are never halved, because halving 1 would zero the whole product.
  auto halvable = [](int32_t v) { return v != 0 && v != 1; };
  // For example, 100, 512 and 8: a goes from 100 to 1 in six halvings, then b goes from 512 to 32
  // in four, giving 1 * 32 * 8 = 256.
  for (int i = 0; i < kHalvings; ++i) {
    if (halvable(a)) {
      a >>= 1;
    } else if (halvable(b)) {
      b >>= 1;
    } else if (halvable(c)) {
      c >>= 1;
    } else {
      return 0;
    }
  }
  // The product is formed as unsigned 32-bit, so a too-large result wraps, then is read back as
  // signed.
  return AsSigned(static_cast<uint32_t>(a) * static_cast<uint32_t>(b) * static_cast<uint32_t>(c));
}

uint32_t FreeKilobytes(support::Runtime& rt, char letter) {
  // Lower-case letters are accepted; anything outside A to Z answers 0.
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (upper < 'A' || upper > 'Z') return 0;
  if (ExtendedServiceExists(rt.dos().Version())) return FromExtendedService(rt, upper);
  return FromClassicService(rt, upper);
}

uint32_t ClusterSize(support::Runtime& rt, std::string_view name) {
  // Drive 0 asks DOS about the current drive, used when name has no letter and colon.
  uint8_t drive = 0;
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    drive = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(name[0])) - 'A' + 1);
  platform::FreeSpace space;
  if (rt.dos().GetFreeSpace(drive, space) != platform::kErrNone ||
      space.sectorsPerCluster == 0xFFFF)
    return kDefaultCluster;
  // For example, 512-byte sectors at 8 per cluster give 4096.
  const uint32_t cluster = uint32_t{space.bytesPerSector} * space.sectorsPerCluster;
  // A reported cluster of 0 also falls back, so callers can divide by the result.
  return cluster == 0 ? kDefaultCluster : cluster;
}

}  // namespace ravex::restore
