// Packed coding of the record stream: zero runs packed with the escape byte
// FEh, every stored byte XORed with the rolling key.
#pragma once

#include <cstdint>

#include "support/runtime.h"
#include "tables/table_context.h"

namespace ravex::tables {

// XORs n bytes with the rolling key starting at key; key ends as the key of
// the byte after them.  Its own inverse.
void ApplyRollingKey(uint8_t* bytes, int32_t n, uint8_t& key);

// The writer's coder: stores n logical bytes (unkeyed) into the buffer,
// writing full buffers out.  False when a write failed (209 shown).
bool WritePacked(support::Runtime& rt, TableContext& ctx, const uint8_t* bytes, uint32_t n);
// The reader's coder over unkeyed buffers.  False at the end of the file or
// on a failed read.
bool ReadPacked(support::Runtime& rt, TableContext& ctx, uint8_t* bytes, uint32_t n);

}  // namespace ravex::tables
