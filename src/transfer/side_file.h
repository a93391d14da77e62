// The side file the checker writes beside the TransferFile for a restoration
// request: for files of the request, the name to show the user.  It is read
// forward once, in step with the request's items, noting where each value
// line starts; the value lines of the files that become candidates are read
// back later by seeking to those offsets.
//
// The file is outside input: a line without its CR within the allowed
// length, or a file that ends inside a line, ends the use of the file (it
// counts as exhausted), so a damaged side file costs display names only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/file_ops.h"

namespace ravex::transfer {

inline constexpr std::string_view kSideFileHeader = "Ravex to Cure tmp file v1";
inline constexpr uint32_t kSideFileFirstLine = 27;  // header and its line end
inline constexpr std::size_t kMaxKeyLine = 99;
inline constexpr std::size_t kMaxValueLine = 260;
inline constexpr std::size_t kValueReadSize = 262;

struct SideFile {
  std::string path;
  int16_t handle = support::kNoHandle;
  uint32_t offset = 0;  // of the next unread byte
  bool exhausted = false;
  std::array<char, kMaxKeyLine + 1> key{};
  std::size_t keyLength = 0;
};

// 0; afterwards no side file is open, the offset is 0 and it is not exhausted.
int16_t SetSideFilePath(support::Runtime& rt, SideFile& side, std::string_view path);
// 0 open with its first key line read; 1 no side file or not one (closed).
int16_t OpenSideFile(support::Runtime& rt, SideFile& side);
// The offset of the value line for name, or 0.  Must be asked in the order
// of the request's items; a name that does not match reads nothing.
uint32_t LookUpSideFile(support::Runtime& rt, SideFile& side, std::string_view name);
// The value line at offset as a new heap string (released with the heap),
// or null: no side file open, no memory, or no CR LF within 262 bytes.
char* ReadSideFileValue(support::Runtime& rt, SideFile& side, uint32_t offset);
// 0; closes an open side file and, when remove is set, deletes it (211).
int16_t CloseSideFile(support::Runtime& rt, SideFile& side, bool remove);
// 0; deletes the side file if it exists (message 211 on failure).
int16_t DeleteSideFile(support::Runtime& rt, SideFile& side);

}  // namespace ravex::transfer
