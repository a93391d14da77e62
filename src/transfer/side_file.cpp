#include "transfer/side_file.h"

#include "support/file_ops.h"

namespace ravex::transfer {

int16_t SetSideFilePath(support::Runtime& rt, SideFile& side, std::string_view path) {
  if (side.handle != support::kNoHandle) support::CloseFile(rt, side.handle);
  side.path.assign(path);
  side.offset = 0;
  side.exhausted = false;
  return 0;
}

int16_t DeleteSideFile(support::Runtime& rt, SideFile& side) {
  if (side.path.empty()) return 0;
  if (support::GetAttributes(rt, side.path) >= 0) support::RemoveFile(rt, side.path);
  return 0;
}

}  // namespace ravex::transfer
