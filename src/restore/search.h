// Finding the bytes of a clean file again in an infected one: a pattern in a
// file read forward chunk by chunk, a pattern in a buffer, and a pattern
// hidden by XOR with one key byte.
#pragma once

#include <cstdint>

#include "support/runtime.h"

namespace ravex::restore {

inline constexpr uint32_t kSearchChunk = 8192;
inline constexpr int32_t kNotFound = -2;
inline constexpr int32_t kSearchFailed = -1;

// Offset of the first occurrence of the m pattern bytes that begins at or
// after start and ends at or before limit; kNotFound, or kSearchFailed when
// a seek or read failed (the file operation has shown its message).  The
// limit must not lie beyond the file's end.
int32_t SearchInFile(support::Runtime& rt, int16_t handle, int32_t limit, const uint8_t* pattern,
                     int32_t m, int32_t start);

// The smallest j >= 0 with j + k < length at which the k pattern bytes
// stand in the buffer; 0 when there is none, so an occurrence at index 0
// counts as none.
int32_t SearchInBuffer(const uint8_t* buffer, int32_t length, const uint8_t* pattern, int32_t k);

// The key byte that turns every one of the k bytes of b into those of a by
// XOR, or 0 when there is none (equal bytes give 0 as well).
uint8_t XorKey(const uint8_t* a, const uint8_t* b, int32_t k);

}  // namespace ravex::restore
