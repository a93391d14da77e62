// Free space of a drive in kilobytes, computed as the DOS program did: the
// product of the geometry's three factors divided by 1024 through halvings.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/runtime.h"

namespace ravex::restore {

// a * b * c / 1024: ten halvings, each of the first factor that is neither 0
// nor 1 (so the first factor loses its low bits first); 0 when all three
// reach 0 or 1 before the ten are done.  32-bit arithmetic throughout.
int32_t HalvedProduct(int32_t a, int32_t b, int32_t c);

// Free space of drive letter in kilobytes; 0 when it cannot be told.  DOS
// 7.10 and later are asked with the extended service (FAT32 drives report
// their counts only there).
uint32_t FreeKilobytes(support::Runtime& rt, char letter);

// The cluster of the drive of name (the current drive without a letter):
// what DOS keeps beyond a file's end up to the next cluster boundary is
// still on the disk.  Computed in 32 bits, so that a drive with 64 KB
// clusters simply makes every file too big for the slack method.  4096 when
// the drive cannot tell.
uint32_t ClusterSize(support::Runtime& rt, std::string_view name);

}  // namespace ravex::restore
