/*
 * Reads a FAT boot sector's parameter block into a VolumeLayout and derives the root size, the
 * first data sector, the cluster count and the FAT type. Any layout that does not fit its own FAT
 * or the image is refused. FindVolume tries the sector at offset 0 as a raw volume, then the start
 * of each FAT-typed MBR entry, and chooses which error message to report.
 */
#include "platform/image/volume_layout.h"

#include <array>

#include "platform/le_bytes.h"

namespace ravex::platform::image {

namespace {

constexpr std::size_t kSector0 = 512;
constexpr uint32_t kMaxClusterBytes = 64 * 1024;
// Microsoft's rule: the cluster count alone decides the FAT type.
constexpr uint32_t kMaxFat12Clusters = 4084;
constexpr uint32_t kMaxFat16Clusters = 65524;
constexpr uint32_t kMaxFat32Clusters = 0x0FFFFFF5;

bool PowerOfTwo(uint32_t v) {
  return v != 0 && (v & (v - 1)) == 0;
}

bool Fail(std::string& error, const char* why) {
  error = why;
  return false;
}

// The FAT must hold an entry for every cluster, or a chain could lead past it.
bool FatHoldsClusters(const VolumeLayout& v) {
  // Example: 2847 clusters give 2849 entries. At 12 bits each, rounded up, FAT12 needs (2849 * 3 +
  // 1) / 2 = 4274 bytes, so 9 sectors of 512 bytes (4608) are enough.
  const uint64_t entries = v.clusterCount + uint64_t{2};
  uint64_t bytes = 0;
  switch (v.type) {
    case FatType::kFat12:
      bytes = (entries * 3 + 1) / 2;
      break;
    case FatType::kFat16:
      bytes = entries * 2;
      break;
    case FatType::kFat32:
      bytes = entries * 4;
      break;
  }
  return uint64_t{v.fatSectors} * v.bytesPerSector >= bytes;
}

bool IsFatPartitionType(uint8_t t) {
  switch (t) {
    case 0x01:  // FAT12
    case 0x04:  // FAT16 below 32 MB
    case 0x06:  // FAT16
    case 0x0B:  // FAT32
    case 0x0C:  // FAT32, LBA
    case 0x0E:  // FAT16, LBA
    case 0x11:  // the same, hidden
    case 0x14:
    case 0x16:
    case 0x1B:
    case 0x1C:
    case 0x1E:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ParseBootSector(ImageStore& store, uint64_t offset, VolumeLayout& out, std::string& error) {
  std::array<uint8_t, kSector0> b{};
  if (!store.ReadAt(offset, b.data(), b.size()))
    return Fail(error, "the boot sector cannot be read");
  // A boot sector starts with a jump over its parameter block.
  if (b[0] != 0xEB && b[0] != 0xE9) return Fail(error, "no FAT boot sector");
  VolumeLayout v;
  v.offset = offset;
  v.bytesPerSector = GetU16(&b[11]);
  v.sectorsPerCluster = b[13];
  v.reservedSectors = GetU16(&b[14]);
  v.fatCount = b[16];
  v.rootEntries = GetU16(&b[17]);
  // The 16-bit fields win when they are non-zero; otherwise the 32-bit fields are used.
  v.totalSectors = GetU16(&b[19]) != 0 ? GetU16(&b[19]) : GetU32(&b[32]);
  const uint16_t fat16Size = GetU16(&b[22]);
  v.fatSectors = fat16Size != 0 ? fat16Size : GetU32(&b[36]);
  if (v.bytesPerSector < 512 || v.bytesPerSector > 4096 || !PowerOfTwo(v.bytesPerSector))
    return Fail(error, "the boot sector gives an impossible sector size");
  if (!PowerOfTwo(v.sectorsPerCluster) || v.ClusterBytes() > kMaxClusterBytes)
    return Fail(error, "the boot sector gives an impossible cluster size");
  if (v.reservedSectors == 0 || v.fatCount == 0 || v.fatSectors == 0 || v.totalSectors == 0)
    return Fail(error, "the boot sector gives an impossible layout");
  // Example: 224 root entries of 32 bytes on 512-byte sectors give 14 sectors. With 1 reserved
  // sector and 2 FATs of 9 sectors, data starts at sector 33, and 2880 total sectors at one sector
  // per cluster give 2847 clusters, so the type is FAT12.
  v.rootSectors = (v.rootEntries * 32 + v.bytesPerSector - 1) / v.bytesPerSector;
  const uint64_t meta = v.reservedSectors + uint64_t{v.fatCount} * v.fatSectors + v.rootSectors;
  if (meta >= v.totalSectors) return Fail(error, "the boot sector leaves no room for data");
  v.firstDataSector = static_cast<uint32_t>(meta);
  v.clusterCount = (v.totalSectors - v.firstDataSector) / v.sectorsPerCluster;
  if (v.clusterCount == 0) return Fail(error, "the volume has no clusters");
  // min keeps the subtraction from wrapping when the offset lies past the end of the image.
  if (uint64_t{v.totalSectors} * v.bytesPerSector > store.Size() - std::min(store.Size(), offset))
    return Fail(error, "the image is shorter than the volume it holds");
  if (v.clusterCount <= kMaxFat12Clusters) {
    v.type = FatType::kFat12;
  } else if (v.clusterCount <= kMaxFat16Clusters) {
    v.type = FatType::kFat16;
  } else if (v.clusterCount <= kMaxFat32Clusters) {
    v.type = FatType::kFat32;
  } else {
    return Fail(error, "the volume has too many clusters");
  }
  if (v.type == FatType::kFat32) {
    if (v.rootEntries != 0 || fat16Size != 0 || GetU16(&b[42]) != 0)
      return Fail(error, "the boot sector mixes FAT32 and older fields");
    v.rootCluster = GetU32(&b[44]);
    if (!v.ValidCluster(v.rootCluster))
      return Fail(error, "the root directory lies outside the volume");
    const uint16_t info = GetU16(&b[48]);
    // An info sector of 0 or 0xFFFF, or one outside the reserved area, is recorded as none.
    v.fsInfoSector = info != 0 && info != 0xFFFF && info < v.reservedSectors ? info : 0;
  } else if (v.rootEntries == 0) {
    return Fail(error, "the volume has no root directory");
  }
  if (!FatHoldsClusters(v)) return Fail(error, "the FAT is too small for the volume");
  out = v;
  return true;
}

bool FindVolume(ImageStore& store, int partition, VolumeLayout& out, std::string& error) {
  // Only partition 0 tries a raw volume; its error is kept in rawError in case no partition
  // parses.
  if (partition == 0 && ParseBootSector(store, 0, out, error)) return true;
  std::string rawError = error;
  std::array<uint8_t, kSector0> mbr{};
  if (!store.ReadAt(0, mbr.data(), mbr.size())) return Fail(error, "the image is too short");
  const bool hasTable = mbr[510] == 0x55 && mbr[511] == 0xAA;
  if (!hasTable) {
    if (partition != 0) return Fail(error, "the image has no partition table");
    // When there is neither a boot sector nor a table, a missing jump becomes the general message,
    // but any more specific raw failure is kept.
    error = rawError == "no FAT boot sector" ? "the image holds no FAT volume" : rawError;
    return false;
  }
  for (int i = 1; i <= 4; ++i) {
    if (partition != 0 && i != partition) continue;
    // The four 16-byte entries start at offset 446. Byte 4 holds the type, and the 32-bit value at
    // byte 8 holds the first sector, counted in 512-byte units.
    const uint8_t* e = &mbr[446 + 16 * (i - 1)];
    const uint32_t start = GetU32(e + 8);
    if (!IsFatPartitionType(e[4]) || start == 0) {
      if (partition != 0) return Fail(error, "the partition asked for is not a FAT partition");
      continue;
    }
    if (ParseBootSector(store, uint64_t{start} * 512, out, error)) return true;
    // A named partition reports its own parse error, while partition 0 moves on to the next entry.
    if (partition != 0) return false;
  }
  // If no partition parsed, a raw failure other than a missing jump is the more useful message, so
  // it replaces any partition error.
  if (partition == 0 && rawError != "no FAT boot sector") {
    error = rawError;
    return false;
  }
  return Fail(error, "the image holds no FAT volume");
}

}  // namespace ravex::platform::image
