// The side file the checker writes beside the TransferFile for a restoration
// request: display names for the request's files.  Only its path and its
// removal live here so far; the normal-mode drive work needs nothing more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/file_ops.h"

namespace ravex::transfer {

struct SideFile {
  std::string path;
  int16_t handle = support::kNoHandle;
  uint32_t offset = 0;
  bool exhausted = false;
};

// 0; afterwards no side file is open, the offset is 0 and it is not exhausted.
int16_t SetSideFilePath(support::Runtime& rt, SideFile& side, std::string_view path);
// 0; deletes the side file if it exists (message 211 on failure).
int16_t DeleteSideFile(support::Runtime& rt, SideFile& side);

}  // namespace ravex::transfer
