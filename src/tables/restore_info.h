// RestoreInfo: what is kept of one executable file to rebuild it after a virus
// has changed it.  The record lives on the program's heap (one allocation with
// room for every block, the name and each block's data as blocks of their
// own), so that running out of memory shows where DOS would have run out.
// Records change hands only inside a RestoreInfoPtr, which releases them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "support/file_ops.h"
#include "support/heap_owner.h"
#include "support/runtime.h"

namespace ravex::tables {

inline constexpr int16_t kMaxRestoreBlocks = 10;
// Longest block data a table may hold; capture keeps below it.
inline constexpr int32_t kMaxBlockData = 32767;
// Names are full paths of fewer than 100 characters; with the zero, 100 bytes.
inline constexpr int32_t kMaxNameBytes = 100;

// A verbatim block holds its whole region (lead 0, span = data length); an
// anchor holds a 10-byte sample of a longer region, lead bytes into it.  The
// region starts at fileOffset - lead and is span bytes long.
struct RestoreBlock {
  uint8_t* data = nullptr;  // heap block of dataLength bytes, or null
  int32_t dataLength = 0;
  int32_t fileOffset = 0;
  int32_t lead = 0;
  int32_t span = 0;
};

struct RestoreInfo {
  char* name = nullptr;  // the record's own zero-terminated heap copy
  int32_t fileLength = 0;
  support::FileStamp stamp;  // DOS time word, then date word
  // Capture only; never stored in a table (0 in a record read back).
  int32_t entryOffset = 0;
  int32_t imageEnd = 0;
  int32_t headerSize = 0;
  uint32_t wholeSum = 0;
  uint16_t wordSum = 0;
  uint16_t indexedSum = 0;
  int16_t handle = support::kNoHandle;  // the file while capture has it open
  int16_t blockCount = 0;
  std::array<RestoreBlock, kMaxRestoreBlocks> blocks{};
};

// Frees the blocks' data from the last block to the first, then the
// name, closes the record's file if it has one open, then frees the record.
// Null does nothing.  What RestoreInfoPtr does when it lets go of a record.
void ReleaseRestoreInfo(support::Runtime& rt, RestoreInfo* info);

// The holder through which records change hands.
using RestoreInfoPtr = support::HeapOwner<RestoreInfo, ReleaseRestoreInfo>;

// An empty record (no name, numbers 0, handle -1) on the heap, or an empty
// owner when memory is short.  Shows no message: the caller knows which one
// belongs.
RestoreInfoPtr AllocateRestoreInfo(support::Runtime& rt);
// Gives the record a heap copy of name; false when memory is short.
bool SetRestoreInfoName(support::Runtime& rt, RestoreInfo& info, std::string_view name);
// Gives the block a heap data area of length bytes (none for 0); false when
// memory is short.  The block's dataLength is set only on success.
bool AllocateBlockData(support::Runtime& rt, RestoreBlock& block, int32_t length);

}  // namespace ravex::tables
