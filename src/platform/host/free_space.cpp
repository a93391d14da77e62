/*
 * Turns statvfs figures into the answers of the DOS free-space functions. ClustersOf counts total
 * and available space in clusters of 512-byte sectors. The 36h form doubles the cluster until the
 * counts fit 16 bits, then caps them. The 7303h form caps each field at 32 bits.
 */
#include "platform/host/free_space.h"

#include <algorithm>

namespace ravex::platform::host {

namespace {

constexpr uint64_t kSector = 512;
// DOS never reports clusters above 64 sectors (32 KB) through function 36h.
constexpr uint64_t kMaxSectorsPerCluster36h = 64;
constexpr uint64_t kMax16 = 0xFFFF;
constexpr uint64_t kMax32 = 0xFFFFFFFF;

struct Clusters {
  uint64_t sectorsPerCluster = 1;
  uint64_t total = 0;
  uint64_t available = 0;
};

Clusters ClustersOf(const HostGeometry& g) {
  Clusters c;
  // Example: 4096-byte fragments give 8 sectors per cluster; fragments below 512 bytes give 1.
  c.sectorsPerCluster = std::max<uint64_t>(1, g.fragmentSize / kSector);
  const uint64_t clusterBytes = c.sectorsPerCluster * kSector;
  // Fragments are counted in bytes first: a fragment smaller than a sector
  // must not count as a whole sector.
  const auto toClusters = [&](uint64_t fragments) {
    // The product is 128-bit so that huge counts cannot overflow. Example: 10 fragments of 256
    // bytes are 2560 bytes, which is 5 clusters of 512.
    const unsigned __int128 bytes = static_cast<unsigned __int128>(fragments) * g.fragmentSize;
    return static_cast<uint64_t>(std::min<unsigned __int128>(bytes / clusterBytes, ~uint64_t{0}));
  };
  c.total = toClusters(g.totalFragments);
  // Available is capped at the total.
  c.available = std::min(toClusters(g.availableFragments), c.total);
  return c;
}

uint32_t Cap32(uint64_t v) {
  return static_cast<uint32_t>(std::min(v, kMax32));
}
uint32_t Cap32Product(uint64_t a, uint64_t b) {
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint32_t>(std::min<unsigned __int128>(p, kMax32));
}

}  // namespace

FreeSpace FreeSpaceFor36h(const HostGeometry& g) {
  Clusters c = ClustersOf(g);
  // Bigger clusters keep total and free bytes right as long as they can.
  while (c.total > kMax16 && c.sectorsPerCluster < kMaxSectorsPerCluster36h) {
    c.sectorsPerCluster *= 2;
    c.total /= 2;
    c.available /= 2;
  }
  FreeSpace out;
  out.sectorsPerCluster = static_cast<uint16_t>(std::min(c.sectorsPerCluster, kMax16));
  out.bytesPerSector = static_cast<uint16_t>(kSector);
  out.totalClusters = static_cast<uint16_t>(std::min(c.total, kMax16));
  out.availableClusters = static_cast<uint16_t>(std::min(c.available, kMax16));
  return out;
}

ExtFreeSpace FreeSpaceFor7303h(const HostGeometry& g) {
  const Clusters c = ClustersOf(g);
  ExtFreeSpace out;
  out.sectorsPerCluster = Cap32(c.sectorsPerCluster);
  out.bytesPerSector = static_cast<uint32_t>(kSector);
  out.availableClusters = Cap32(c.available);
  out.totalClusters = Cap32(c.total);
  // Sector counts come from the uncapped cluster counts and are only then capped at 32 bits.
  out.availableSectors = Cap32Product(c.available, c.sectorsPerCluster);
  out.totalSectors = Cap32Product(c.total, c.sectorsPerCluster);
  // Units are reported the same as clusters.
  out.availableUnits = out.availableClusters;
  out.totalUnits = out.totalClusters;
  return out;
}

}  // namespace ravex::platform::host
