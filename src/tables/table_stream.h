// Buffered, coded byte streams of a TableContext: the layer under the header
// and record operations.  Every logical byte passes the unit checksum here.
#pragma once

#include <cstdint>
#include <span>

#include "support/runtime.h"
#include "tables/table_context.h"

namespace ravex::tables {

// The 4096-byte buffer from the heap; shows message 400 when there is none.
bool AllocateTableBuffer(support::Runtime& rt, TableContext& ctx);
void ReleaseTableBuffer(support::Runtime& rt, TableContext& ctx);

// Fresh stream state: empty buffer, counters 0, the given coding, both coders
// at rest with the key at its start.  byteCount is set by the caller.
void ResetTableStream(TableContext& ctx, int16_t coding);
// The coders alone (the coding switches after the header).
void ResetTableCoders(TableContext& ctx);

// Switch a stream from plain to packed coding after its header, with the
// coders at rest: the writer keys what follows the header in its buffer, the
// reader unkeys what is left of the piece it loaded with the header.
void StartPackedWriting(TableContext& ctx);
void StartPackedReading(TableContext& ctx);
// Loads the next piece of the file; false at its end (silent) or on a short
// read (208).
bool LoadTableBuffer(support::Runtime& rt, TableContext& ctx);

// Writing.  False when the buffer could not be written (message 209 shown).
bool WriteTableBytes(support::Runtime& rt, TableContext& ctx, const uint8_t* bytes, uint32_t n);
bool WriteTableU16(support::Runtime& rt, TableContext& ctx, uint16_t v);
bool WriteTableU32(support::Runtime& rt, TableContext& ctx, uint32_t v);
// Ends the current checksum unit with its checksum word.
bool WriteUnitChecksum(support::Runtime& rt, TableContext& ctx);
// Writes out whatever the buffer holds.
bool FlushTableBuffer(support::Runtime& rt, TableContext& ctx);

// Reading.  False at the end of the file (silent) or on a short read (208).
bool ReadTableBytes(support::Runtime& rt, TableContext& ctx, uint8_t* bytes, uint32_t n);
bool ReadTableU16(support::Runtime& rt, TableContext& ctx, uint16_t& v);
bool ReadTableU32(support::Runtime& rt, TableContext& ctx, uint32_t& v);
// Packed reading: the logical bytes already unpacked and not yet taken, at
// least `wanted` of them when the loaded piece still holds that many (the
// file is not read for them).  Empty for plain coding.
std::span<const uint8_t> UnpackedBytes(TableContext& ctx, uint32_t wanted);
// Takes n of those bytes, past the unit checksum: the caller sums them.
void TakeUnpacked(TableContext& ctx, uint32_t n);
// Reads the checksum word that ends the current unit; false when it cannot
// be read or does not match.  Starts the next unit either way.
bool CheckUnitChecksum(support::Runtime& rt, TableContext& ctx);

}  // namespace ravex::tables
