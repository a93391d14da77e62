/*
 * Decides whether the file at path is the one a record describes. A search that also admits
 * read-only, hidden and system files must find it with the expected length; then the file is read
 * and its sums are compared. A failed open or read gets its own result instead of kNotProven.
 */
#include "restore/proof.h"

#include "platform/dos.h"
#include "support/file_ops.h"

namespace ravex::restore {

Proof ProveFile(support::Runtime& rt, std::string_view path, int32_t length,
                const analysis::FileSums& sums) {
  platform::FindState state;
  platform::FindData found;
  const uint8_t anyFile = platform::kAttrReadOnly | platform::kAttrHidden | platform::kAttrSystem;
  if (rt.dos().FindFirst(path, anyFile, state, found) != platform::kErrNone ||
      found.size != static_cast<uint32_t>(length))
    return Proof::kNotProven;
  int16_t handle = support::kNoHandle;
  if (support::OpenForRead(rt, path, handle) != 0) return Proof::kNotOpened;
  analysis::FileSums got;
  const bool read = analysis::ComputeFileSums(rt, handle, length, got, nullptr) == 0;
  support::CloseFile(rt, handle);
  if (!read) return Proof::kNotRead;
  return got == sums ? Proof::kProven : Proof::kNotProven;
}

}  // namespace ravex::restore
