// What the engine's methods share: copying a stretch of the infected file
// into the output, and the proof every method ends with.
#pragma once

#include <cstdint>

#include "support/runtime.h"
#include "tables/restore_info.h"

namespace ravex::restore {

// Copies between the files go through a buffer of this size.
inline constexpr uint32_t kCopyChunk = 4096;

// Copies length bytes from the infected file's position to the output's,
// each combined by XOR with key: 0, 1 when a read failed, 2 when a write did.
int16_t CopyBytes(support::Runtime& rt, int16_t infected, int16_t output, int64_t length,
                  uint8_t key);

// The output gets the clean file's time and date, and its first fileLength
// bytes are held against the record's three sums: 0 when they agree, 3 when
// they differ, 2 when the output could not be dated or read back.
int16_t ProveOutput(support::Runtime& rt, const tables::RestoreInfo& info, int16_t output);

}  // namespace ravex::restore
