/*
 * Moves table bytes between callers and the file through one heap buffer of kTableBufferSize
 * bytes, with ctx.fill, ctx.cursor and ctx.keyFrom marking its state. Writes append at fill and
 * flush when the buffer is full, and reads copy from cursor and load the next piece when fill
 * reaches 0. In packed coding the rolling key is applied to whole buffer pieces at flush and load,
 * while byte bodies go through WritePacked and ReadPacked. Every logical byte is added to the unit
 * checksum, and a checksum word ends each unit.
 */
#include "tables/table_stream.h"

#include <algorithm>
#include <cstring>

#include "support/byte_io.h"
#include "support/file_ops.h"
#include "tables/packed_coding.h"

namespace ravex::tables {

bool AllocateTableBuffer(support::Runtime& rt, TableContext& ctx) {
  ctx.buffer = static_cast<uint8_t*>(rt.heap().Allocate(kTableBufferSize));
  if (ctx.buffer) return true;
  rt.ShowMessage(kMsgNoMemory);
  return false;
}

void ReleaseTableBuffer(support::Runtime& rt, TableContext& ctx) {
  rt.heap().Release(ctx.buffer);
  ctx.buffer = nullptr;
}

// Restarts only the coders and the key at kKeyStart, leaving cursor, fill and checksum as they
// are, so StartPackedWriting and StartPackedReading can switch coding in the middle of a stream.
void ResetTableCoders(TableContext& ctx) {
  ctx.zeroCount = 0;
  ctx.owedZeros = 0;
  ctx.escapeSeen = false;
  ctx.unpackedAt = 0;
  ctx.unpackedEnd = 0;
  ctx.key = kKeyStart;
}

void ResetTableStream(TableContext& ctx, int16_t coding) {
  ctx.cursor = 0;
  ctx.fill = 0;
  ctx.keyFrom = 0;
  ctx.checksum.Reset();
  ctx.coding = coding;
  ResetTableCoders(ctx);
}

bool FlushTableBuffer(support::Runtime& rt, TableContext& ctx) {
  // An empty buffer writes nothing and succeeds, so a second flush in a row costs nothing.
  if (ctx.fill == 0) return true;
  if (ctx.coding == kCodingPacked) {
    // Only bytes from keyFrom on are keyed, so a header put in the buffer before
    // StartPackedWriting is stored as it is; ctx.key carries the key on into the next flush.
    ApplyRollingKey(ctx.buffer + ctx.keyFrom, ctx.fill - ctx.keyFrom, ctx.key);
  }
  const auto n = static_cast<uint32_t>(ctx.fill);
  // fill and keyFrom are cleared before the write, so after a failed write the buffer counts as
  // empty.
  ctx.fill = 0;
  ctx.keyFrom = 0;
  return support::WriteExact(rt, ctx.handle, ctx.buffer, n) == 0;
}

bool LoadTableBuffer(support::Runtime& rt, TableContext& ctx) {
  // byteCount holds the bytes still in the file; at 0 this returns false and leaves readFault as
  // it is.
  if (ctx.byteCount <= 0) return false;
  // Example: with 10000 bytes left and a 4096-byte buffer, 4096 are loaded and 5904 remain.
  const int32_t n = std::min(kTableBufferSize, ctx.byteCount);
  if (support::ReadExact(rt, ctx.handle, ctx.buffer, static_cast<uint32_t>(n)) != 0) {
    ctx.readFault = ReadFault::kFailed;
    return false;
  }
  ctx.byteCount -= n;
  ctx.cursor = 0;
  ctx.fill = n;
  // The whole new piece is unkeyed here, so the packed reader finds plain bytes from cursor on.
  if (ctx.coding == kCodingPacked) ApplyRollingKey(ctx.buffer, n, ctx.key);
  return true;
}

void StartPackedWriting(TableContext& ctx) {
  ctx.coding = kCodingPacked;
  ResetTableCoders(ctx);
  ctx.keyFrom = ctx.fill;  // what the buffer holds is header, stored as it is
}

void StartPackedReading(TableContext& ctx) {
  ctx.coding = kCodingPacked;
  ResetTableCoders(ctx);
  // The piece loaded with the header holds the first keyed bytes too.
  ApplyRollingKey(ctx.buffer + ctx.cursor, ctx.fill, ctx.key);
}

namespace {

// Copies in chunks that fit the free room and flushes only when the buffer is full before a copy,
// so the last chunk stays buffered until FlushTableBuffer.
bool WritePlain(support::Runtime& rt, TableContext& ctx, const uint8_t* bytes, uint32_t n) {
  while (n > 0) {
    if (ctx.fill == kTableBufferSize && !FlushTableBuffer(rt, ctx)) return false;
    const uint32_t k = std::min<uint32_t>(n, kTableBufferSize - ctx.fill);
    std::memcpy(ctx.buffer + ctx.fill, bytes, k);
    ctx.fill += static_cast<int32_t>(k);
    bytes += k;
    n -= k;
  }
  return true;
}

// fill counts the unread bytes from cursor on; a read that spans pieces loads the next one when
// fill reaches 0, and a failed load leaves the bytes already copied in place.
bool ReadPlain(support::Runtime& rt, TableContext& ctx, uint8_t* bytes, uint32_t n) {
  while (n > 0) {
    if (ctx.fill == 0 && !LoadTableBuffer(rt, ctx)) return false;
    const uint32_t k = std::min<uint32_t>(n, static_cast<uint32_t>(ctx.fill));
    std::memcpy(bytes, ctx.buffer + ctx.cursor, k);
    ctx.cursor += static_cast<int32_t>(k);
    ctx.fill -= static_cast<int32_t>(k);
    bytes += k;
    n -= k;
  }
  return true;
}

}  // namespace

bool WriteTableBytes(support::Runtime& rt, TableContext& ctx, const uint8_t* bytes, uint32_t n) {
  // byteCount and the checksum count the logical bytes before coding, so in a packed stream they
  // describe the unpacked data.
  ctx.byteCount += static_cast<int32_t>(n);
  ctx.checksum.Add(bytes, n);
  if (ctx.coding == kCodingPacked) return WritePacked(rt, ctx, bytes, n);
  return WritePlain(rt, ctx, bytes, n);
}

bool WriteTableU16(support::Runtime& rt, TableContext& ctx, uint16_t v) {
  uint8_t b[2];
  support::PutU16(b, v);
  return WriteTableBytes(rt, ctx, b, 2);
}

bool WriteTableU32(support::Runtime& rt, TableContext& ctx, uint32_t v) {
  uint8_t b[4];
  support::PutU32(b, v);
  return WriteTableBytes(rt, ctx, b, 4);
}

bool WriteUnitChecksum(support::Runtime& rt, TableContext& ctx) {
  // The sum is taken before the write because writing the word adds it to the checksum too; the
  // reset then starts the next unit after it.
  const uint16_t sum = ctx.checksum.sum;
  const bool ok = WriteTableU16(rt, ctx, sum);
  ctx.checksum.Reset();
  return ok;
}

bool ReadTableBytes(support::Runtime& rt, TableContext& ctx, uint8_t* bytes, uint32_t n) {
  const bool ok =
      ctx.coding == kCodingPacked ? ReadPacked(rt, ctx, bytes, n) : ReadPlain(rt, ctx, bytes, n);
  // Only bytes fully read are summed, so a failed read leaves the checksum as it was.
  if (ok) ctx.checksum.Add(bytes, n);
  return ok;
}

bool ReadTableU16(support::Runtime& rt, TableContext& ctx, uint16_t& v) {
  uint8_t b[2];
  if (!ReadTableBytes(rt, ctx, b, 2)) return false;
  v = support::GetU16(b);
  return true;
}

bool ReadTableU32(support::Runtime& rt, TableContext& ctx, uint32_t& v) {
  uint8_t b[4];
  if (!ReadTableBytes(rt, ctx, b, 4)) return false;
  v = support::GetU32(b);
  return true;
}

bool CheckUnitChecksum(support::Runtime& rt, TableContext& ctx) {
  // The wanted sum is taken before the stored word is read, since reading it adds it to the
  // checksum.
  const uint16_t want = ctx.checksum.sum;
  uint16_t stored = 0;
  const bool ok = ReadTableU16(rt, ctx, stored) && stored == want;
  ctx.checksum.Reset();
  return ok;
}

}  // namespace ravex::tables
