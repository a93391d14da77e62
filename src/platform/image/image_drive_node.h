// An open file of an image drive, shared by every handle open on it so that
// they all see one size and one chain, as DOS's shared file table does.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/image/fat_volume.h"
#include "platform/image/image_drive.h"

namespace ravex::platform::image {

struct ImageDrive::Node {
  DirId dir = 0;
  uint32_t slot = 0;
  uint64_t offset = 0;  // of the directory entry; the key among open files
  DirEntry entry;
  std::vector<uint32_t> chain;  // checked when the file was opened
  int opens = 0;
  int exclusive = 0;
  bool timeSet = false;  // the program set the stamp; closing keeps it
};

}  // namespace ravex::platform::image
