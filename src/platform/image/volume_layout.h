// Where a FAT volume lies in an image and how it is laid out, found from the
// image's contents alone: a boot sector with a sound BIOS parameter block at
// the start (a raw volume, such as a floppy), or a master boot record whose
// partition table names a FAT partition (the first, or the one asked for).
// Every field is checked against the others and against the image's size, so
// that nothing computed from a hostile boot sector can point outside the
// volume.
#pragma once

#include <cstdint>
#include <string>

#include "platform/image/image_store.h"

namespace ravex::platform::image {

enum class FatType : uint8_t { kFat12, kFat16, kFat32 };

struct VolumeLayout {
  uint64_t offset = 0;  // of the volume's sector 0 in the image, in bytes
  uint32_t bytesPerSector = 512;
  uint32_t sectorsPerCluster = 1;
  uint32_t reservedSectors = 1;
  uint32_t fatCount = 2;
  uint32_t fatSectors = 0;   // of one copy
  uint32_t rootEntries = 0;  // FAT12/16: the fixed root directory
  uint32_t rootSectors = 0;
  uint32_t totalSectors = 0;
  uint32_t firstDataSector = 0;
  uint32_t clusterCount = 0;  // data clusters, numbered 2 .. clusterCount + 1
  FatType type = FatType::kFat12;
  uint32_t rootCluster = 0;   // FAT32
  uint32_t fsInfoSector = 0;  // FAT32; 0 when there is none

  uint32_t ClusterBytes() const { return bytesPerSector * sectorsPerCluster; }
  uint64_t SectorOffset(uint64_t sector) const { return offset + sector * bytesPerSector; }
  uint64_t FatOffset(uint32_t copy) const {
    return SectorOffset(reservedSectors + uint64_t{copy} * fatSectors);
  }
  uint64_t RootOffset() const {
    return SectorOffset(reservedSectors + uint64_t{fatCount} * fatSectors);
  }
  // Precondition: 2 <= cluster < clusterCount + 2.
  uint64_t ClusterOffset(uint32_t cluster) const {
    return SectorOffset(firstDataSector + uint64_t{cluster - 2} * sectorsPerCluster);
  }
  bool ValidCluster(uint32_t c) const { return c >= 2 && c - 2 < clusterCount; }
};

// Reads the BIOS parameter block of the boot sector at `offset` and checks
// it; error says what is wrong when it is not a FAT volume we can use.
bool ParseBootSector(ImageStore& store, uint64_t offset, VolumeLayout& out, std::string& error);

// Finds the volume: partition 0 means "whatever the image holds" (a raw
// volume, else the first FAT partition of an MBR); 1..4 names an MBR entry.
bool FindVolume(ImageStore& store, int partition, VolumeLayout& out, std::string& error);

}  // namespace ravex::platform::image
