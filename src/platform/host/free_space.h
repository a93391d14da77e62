// Disk geometry for the free-space functions, made up from what statvfs
// says: 512-byte sectors, and a cluster the size of the file system's
// fragment.  Function 36h has only 16-bit fields; DOS then reports bigger
// clusters and caps the counts, so old programs see at most about 2 GB.
#pragma once

#include <cstdint>

#include "platform/dos.h"

namespace ravex::platform::host {

struct HostGeometry {
  uint64_t fragmentSize = 0;        // f_frsize
  uint64_t totalFragments = 0;      // f_blocks
  uint64_t availableFragments = 0;  // f_bavail: what an ordinary user may still use
};

FreeSpace FreeSpaceFor36h(const HostGeometry& g);
ExtFreeSpace FreeSpaceFor7303h(const HostGeometry& g);

}  // namespace ravex::platform::host
