// Records of a CureTable: one RestoreInfo framed with its checksum.  A table
// is outside input, so the reader checks every length before it allocates
// or reads by it.
#include <cstring>

#include "tables/table_context.h"
#include "tables/table_stream.h"

namespace ravex::tables {

namespace {

// File length, time, date, three sums and the block count.
constexpr uint32_t kFixedFieldsSize = 18;
// File offset, lead and span after a block's data.
constexpr uint32_t kBlockTailSize = 12;

std::size_t NameLength(const RestoreInfo& record) {
  return record.name ? std::strlen(record.name) : 0;
}

// What the reader would refuse is not written either, so that the program
// never produces a table it cannot read back.
bool IsWritable(const RestoreInfo& record) {
  if (NameLength(record) + 1 > static_cast<std::size_t>(kMaxNameBytes)) return false;
  if (record.blockCount < 0 || record.blockCount > kMaxRestoreBlocks) return false;
  for (int i = 0; i < record.blockCount; ++i) {
    const RestoreBlock& b = record.blocks[i];
    if (b.dataLength < 0 || b.dataLength > kMaxBlockData) return false;
    if (b.dataLength > 0 && !b.data) return false;
  }
  return true;
}

bool WriteName(support::Runtime& rt, TableContext& ctx, const RestoreInfo& record) {
  const auto length = static_cast<uint16_t>(NameLength(record) + 1);
  static constexpr uint8_t kZero = 0;
  const auto* name = reinterpret_cast<const uint8_t*>(record.name);
  return WriteTableU16(rt, ctx, length) && WriteTableBytes(rt, ctx, name, length - 1u) &&
         WriteTableBytes(rt, ctx, &kZero, 1);
}

bool WriteFixedFields(support::Runtime& rt, TableContext& ctx, const RestoreInfo& record) {
  uint8_t f[kFixedFieldsSize];
  PutU32(f, static_cast<uint32_t>(record.fileLength));
  PutU16(f + 4, record.stamp.time);
  PutU16(f + 6, record.stamp.date);
  PutU32(f + 8, record.wholeSum);
  PutU16(f + 12, record.wordSum);
  PutU16(f + 14, record.indexedSum);
  PutU16(f + 16, static_cast<uint16_t>(record.blockCount));
  return WriteTableBytes(rt, ctx, f, kFixedFieldsSize);
}

bool WriteBlock(support::Runtime& rt, TableContext& ctx, const RestoreBlock& block) {
  uint8_t tail[kBlockTailSize];
  PutU32(tail, static_cast<uint32_t>(block.fileOffset));
  PutU32(tail + 4, static_cast<uint32_t>(block.lead));
  PutU32(tail + 8, static_cast<uint32_t>(block.span));
  return WriteTableU32(rt, ctx, static_cast<uint32_t>(block.dataLength)) &&
         WriteTableBytes(rt, ctx, block.data, static_cast<uint32_t>(block.dataLength)) &&
         WriteTableBytes(rt, ctx, tail, kBlockTailSize);
}

// 0 read, 1 end marker, -1 damaged or unreadable.
int16_t ReadName(support::Runtime& rt, TableContext& ctx, RestoreInfo& record) {
  uint16_t length = 0;
  if (!ReadTableU16(rt, ctx, length)) return -1;
  if (length == kEndMarker) return 1;
  if (length == 0 || length > kMaxNameBytes) return -1;
  auto* name = static_cast<char*>(rt.heap().Allocate(length));
  if (!name) {
    rt.ShowMessage(kMsgNoMemory);
    return -1;
  }
  // The name must be exactly length - 1 characters and its zero: anything
  // else could not have been written by a table writer.
  const bool ok = ReadTableBytes(rt, ctx, reinterpret_cast<uint8_t*>(name), length) &&
                  name[length - 1] == '\0' && std::strlen(name) == length - 1u;
  if (!ok) {
    rt.heap().Release(name);
    return -1;
  }
  record.name = name;
  return 0;
}

bool ReadFixedFields(support::Runtime& rt, TableContext& ctx, RestoreInfo& record) {
  uint8_t f[kFixedFieldsSize];
  if (!ReadTableBytes(rt, ctx, f, kFixedFieldsSize)) return false;
  record.fileLength = static_cast<int32_t>(GetU32(f));
  record.stamp = {GetU16(f + 4), GetU16(f + 6)};
  record.wholeSum = GetU32(f + 8);
  record.wordSum = GetU16(f + 12);
  record.indexedSum = GetU16(f + 14);
  const auto count = static_cast<int16_t>(GetU16(f + 16));
  if (count < 0 || count > kMaxRestoreBlocks) return false;
  record.blockCount = count;
  return true;
}

bool ReadBlock(support::Runtime& rt, TableContext& ctx, RestoreBlock& block) {
  uint32_t length = 0;
  if (!ReadTableU32(rt, ctx, length)) return false;
  const auto signedLength = static_cast<int32_t>(length);
  if (signedLength < 0 || signedLength > kMaxBlockData) return false;
  if (!AllocateBlockData(rt, block, signedLength)) {
    rt.ShowMessage(kMsgNoMemory);
    return false;
  }
  uint8_t tail[kBlockTailSize];
  if (!ReadTableBytes(rt, ctx, block.data, length) ||
      !ReadTableBytes(rt, ctx, tail, kBlockTailSize)) {
    return false;
  }
  block.fileOffset = static_cast<int32_t>(GetU32(tail));
  block.lead = static_cast<int32_t>(GetU32(tail + 4));
  block.span = static_cast<int32_t>(GetU32(tail + 8));
  return true;
}

int16_t ReadRecord(support::Runtime& rt, TableContext& ctx, RestoreInfo& record) {
  if (const int16_t r = ReadName(rt, ctx, record); r != 0) return r;
  if (!ReadFixedFields(rt, ctx, record)) return -1;
  for (int i = 0; i < record.blockCount; ++i) {
    if (!ReadBlock(rt, ctx, record.blocks[i])) return -1;
  }
  return CheckUnitChecksum(rt, ctx) ? 0 : -1;
}

}  // namespace

int16_t WriteTableRecord(support::Runtime& rt, TableContext& ctx, const RestoreInfo& record) {
  if (!ctx.IsOpen() || !IsWritable(record)) return 1;
  if (!WriteName(rt, ctx, record) || !WriteFixedFields(rt, ctx, record)) return 1;
  for (int i = 0; i < record.blockCount; ++i) {
    if (!WriteBlock(rt, ctx, record.blocks[i])) return 1;
  }
  return WriteUnitChecksum(rt, ctx) ? 0 : 1;
}

int16_t ReadTableRecord(support::Runtime& rt, TableContext& ctx, RestoreInfo*& out) {
  out = nullptr;
  if (!ctx.IsOpen()) return 1;
  RestoreInfo* record = AllocateRestoreInfo(rt);
  if (!record) {
    rt.ShowMessage(kMsgNoMemory);
    return -1;
  }
  const int16_t result = ReadRecord(rt, ctx, *record);
  if (result == 0) {
    out = record;
    return 0;
  }
  if (result < 0 && record->name) rt.ShowWarningName(record->name);
  ReleaseRestoreInfo(rt, record);
  return result;
}

}  // namespace ravex::tables
