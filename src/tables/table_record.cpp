// Records of a CureTable: one RestoreInfo framed with its checksum.  A table
// is outside input, so the reader checks every length before it allocates
// or reads by it.
#include <array>
#include <cstring>
#include <utility>

#include "platform/heap.h"
#include "support/byte_io.h"
#include "tables/table_context.h"
#include "tables/table_stream.h"

namespace ravex::tables {

namespace {

// A record that finds no memory is not damage: the file may be whole.
void NoMemory(support::Runtime& rt, TableContext& ctx) {
  ctx.readFault = ReadFault::kFailed;
  rt.ShowMessage(kMsgNoMemory);
}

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

// A record is gathered here so that a small one reaches the stream in one
// call: the stream's work per call, not per byte, is most of what a small
// record costs.  Larger block data goes to the stream directly.
class RecordWriter {
 public:
  RecordWriter(support::Runtime& rt, TableContext& ctx) : rt_(rt), ctx_(ctx) {}

  bool Put(const uint8_t* bytes, std::size_t n) {
    if (n > sizeof buffer_ - fill_) {
      if (!Flush()) return false;
      if (n > sizeof buffer_) return WriteTableBytes(rt_, ctx_, bytes, static_cast<uint32_t>(n));
    }
    if (n > 0) std::memcpy(buffer_ + fill_, bytes, n);
    fill_ += n;
    return true;
  }
  // Room for n bytes to be filled in place, or null.
  uint8_t* Room(std::size_t n) {
    if (n > sizeof buffer_ - fill_ && !Flush()) return nullptr;
    uint8_t* at = buffer_ + fill_;
    fill_ += n;
    return at;
  }
  // The unit's checksum ends the record.
  bool Finish() {
    UnitChecksum sum = ctx_.checksum;
    sum.Add(buffer_, static_cast<uint32_t>(fill_));
    uint8_t word[2];
    support::PutU16(word, sum.sum);
    const bool ok = Put(word, 2) && Flush();
    ctx_.checksum.Reset();
    return ok;
  }

 private:
  bool Flush() {
    const bool ok = fill_ == 0 || WriteTableBytes(rt_, ctx_, buffer_, static_cast<uint32_t>(fill_));
    fill_ = 0;
    return ok;
  }

  support::Runtime& rt_;
  TableContext& ctx_;
  uint8_t buffer_[2048];
  std::size_t fill_ = 0;
};

void PutFixedFields(uint8_t* f, const RestoreInfo& record) {
  support::PutU32(f, static_cast<uint32_t>(record.fileLength));
  support::PutU16(f + 4, record.stamp.time);
  support::PutU16(f + 6, record.stamp.date);
  support::PutU32(f + 8, record.wholeSum);
  support::PutU16(f + 12, record.wordSum);
  support::PutU16(f + 14, record.indexedSum);
  support::PutU16(f + 16, static_cast<uint16_t>(record.blockCount));
}

void PutBlockTail(uint8_t* tail, const RestoreBlock& block) {
  support::PutU32(tail, static_cast<uint32_t>(block.fileOffset));
  support::PutU32(tail + 4, static_cast<uint32_t>(block.lead));
  support::PutU32(tail + 8, static_cast<uint32_t>(block.span));
}

// 0 read, 1 end marker, -1 damaged or unreadable.
int16_t ReadName(support::Runtime& rt, TableContext& ctx, RestoreInfo& record) {
  uint16_t length = 0;
  if (!ReadTableU16(rt, ctx, length)) return -1;
  if (length == kEndMarker) return 1;
  if (length == 0 || length > kMaxNameBytes) return -1;
  platform::HeapBlock name(rt.heap(), length);
  if (!name) {
    NoMemory(rt, ctx);
    return -1;
  }
  // The name must be exactly length - 1 characters and its zero: anything
  // else could not have been written by a table writer.
  const char* text = name.As<char>();
  const bool ok = ReadTableBytes(rt, ctx, name.As<uint8_t>(), length) && text[length - 1] == '\0' &&
                  std::strlen(text) == length - 1u;
  if (!ok) return -1;
  record.name = name.Take<char>();
  return 0;
}

int16_t BlockCountOf(const uint8_t* f) {
  return static_cast<int16_t>(support::GetU16(f + 16));
}
bool BlockCountSound(int16_t count) {
  return count >= 0 && count <= kMaxRestoreBlocks;
}

void TakeFixedFields(const uint8_t* f, RestoreInfo& record) {
  record.fileLength = static_cast<int32_t>(support::GetU32(f));
  record.stamp = {support::GetU16(f + 4), support::GetU16(f + 6)};
  record.wholeSum = support::GetU32(f + 8);
  record.wordSum = support::GetU16(f + 12);
  record.indexedSum = support::GetU16(f + 14);
  record.blockCount = BlockCountOf(f);
}

void TakeBlockTail(const uint8_t* tail, RestoreBlock& block) {
  block.fileOffset = static_cast<int32_t>(support::GetU32(tail));
  block.lead = static_cast<int32_t>(support::GetU32(tail + 4));
  block.span = static_cast<int32_t>(support::GetU32(tail + 8));
}

bool BlockLengthSound(uint32_t length) {
  const auto signedLength = static_cast<int32_t>(length);
  return signedLength >= 0 && signedLength <= kMaxBlockData;
}

bool ReadFixedFields(support::Runtime& rt, TableContext& ctx, RestoreInfo& record) {
  uint8_t f[kFixedFieldsSize];
  if (!ReadTableBytes(rt, ctx, f, kFixedFieldsSize)) return false;
  if (!BlockCountSound(BlockCountOf(f))) return false;
  TakeFixedFields(f, record);
  return true;
}

bool ReadBlock(support::Runtime& rt, TableContext& ctx, RestoreBlock& block) {
  uint32_t length = 0;
  if (!ReadTableU32(rt, ctx, length) || !BlockLengthSound(length)) return false;
  if (!AllocateBlockData(rt, block, static_cast<int32_t>(length))) {
    NoMemory(rt, ctx);
    return false;
  }
  uint8_t tail[kBlockTailSize];
  if (!ReadTableBytes(rt, ctx, block.data, length) ||
      !ReadTableBytes(rt, ctx, tail, kBlockTailSize)) {
    return false;
  }
  TakeBlockTail(tail, block);
  return true;
}

// Where a sound record lies among the bytes already unpacked: its name, fixed
// fields and blocks, as offsets from its start.
struct RecordLayout {
  uint32_t nameBytes = 0;  // with the zero
  uint32_t fixedAt = 0;
  std::array<uint32_t, kMaxRestoreBlocks> blockAt{};  // the block's length field
  uint32_t size = 0;                                  // checksum included
};

// Lays out the record that starts the unpacked bytes, when all of it is
// there and sound; false leaves it to the reader that goes field by field.
bool LayOutUnpacked(TableContext& ctx, RecordLayout& layout) {
  std::span<const uint8_t> v = UnpackedBytes(ctx, 0);
  uint32_t at = 0;
  const auto have = [&](uint32_t n) {
    if (v.size() - at >= n) return true;
    v = UnpackedBytes(ctx, at + n);
    return v.size() - at >= n;
  };
  if (!have(2)) return false;
  const uint16_t nameBytes = support::GetU16(v.data());
  if (nameBytes == 0 || nameBytes > kMaxNameBytes || !have(2u + nameBytes + kFixedFieldsSize))
    return false;
  const uint8_t* name = v.data() + 2;
  if (name[nameBytes - 1] != 0 || std::memchr(name, 0, nameBytes - 1u) != nullptr) return false;
  layout.nameBytes = nameBytes;
  layout.fixedAt = at = 2u + nameBytes;
  const int16_t count = BlockCountOf(v.data() + at);
  if (!BlockCountSound(count)) return false;
  at += kFixedFieldsSize;
  for (int i = 0; i < count; ++i) {
    if (!have(4)) return false;
    const uint32_t length = support::GetU32(v.data() + at);
    if (!BlockLengthSound(length) || !have(4 + length + kBlockTailSize)) return false;
    layout.blockAt[static_cast<std::size_t>(i)] = at;
    at += 4 + length + kBlockTailSize;
  }
  if (!have(2)) return false;
  UnitChecksum sum = ctx.checksum;
  sum.Add(v.data(), at);
  if (sum.sum != support::GetU16(v.data() + at)) return false;
  layout.size = at + 2;
  return true;
}

// The common case: a sound record wholly among the bytes already unpacked is
// taken from them in one piece.  Anything else (a record reaching past them,
// the end marker, damage of any kind) is left to ReadRecord from the same
// place, so that what it reports stays as it was.  Memory is taken in the
// same order as ReadRecord takes it.  0 read, -1 no memory, 2 not decided.
int16_t ReadUnpackedRecord(support::Runtime& rt, TableContext& ctx, RestoreInfo& record) {
  RecordLayout layout;
  if (!LayOutUnpacked(ctx, layout)) return 2;
  const uint8_t* v = UnpackedBytes(ctx, 0).data();
  auto* name = static_cast<char*>(rt.heap().Allocate(layout.nameBytes));
  if (!name) {
    NoMemory(rt, ctx);
    return -1;
  }
  std::memcpy(name, v + 2, layout.nameBytes);
  record.name = name;
  TakeFixedFields(v + layout.fixedAt, record);
  for (int i = 0; i < record.blockCount; ++i) {
    RestoreBlock& block = record.blocks[i];
    const uint8_t* at = v + layout.blockAt[static_cast<std::size_t>(i)];
    const auto length = static_cast<int32_t>(support::GetU32(at));
    if (!AllocateBlockData(rt, block, length)) {
      NoMemory(rt, ctx);
      return -1;
    }
    if (length > 0) std::memcpy(block.data, at + 4, static_cast<std::size_t>(length));
    TakeBlockTail(at + 4 + length, block);
  }
  TakeUnpacked(ctx, layout.size);
  ctx.checksum.Reset();
  return 0;
}

int16_t ReadRecord(support::Runtime& rt, TableContext& ctx, RestoreInfo& record) {
  if (const int16_t r = ReadUnpackedRecord(rt, ctx, record); r != 2) return r;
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
  RecordWriter out(rt, ctx);
  const std::size_t nameLength = NameLength(record);
  uint8_t* head = out.Room(2 + nameLength + 1 + kFixedFieldsSize);
  if (!head) return 1;
  support::PutU16(head, static_cast<uint16_t>(nameLength + 1));
  if (nameLength > 0) std::memcpy(head + 2, record.name, nameLength);
  head[2 + nameLength] = 0;
  PutFixedFields(head + 3 + nameLength, record);
  for (int i = 0; i < record.blockCount; ++i) {
    const RestoreBlock& block = record.blocks[i];
    uint8_t length[4];
    uint8_t tail[kBlockTailSize];
    support::PutU32(length, static_cast<uint32_t>(block.dataLength));
    PutBlockTail(tail, block);
    if (!out.Put(length, 4) || !out.Put(block.data, static_cast<std::size_t>(block.dataLength)) ||
        !out.Put(tail, kBlockTailSize)) {
      return 1;
    }
  }
  return out.Finish() ? 0 : 1;
}

int16_t ReadTableRecord(support::Runtime& rt, TableContext& ctx, RestoreInfoPtr& out) {
  out.Reset();
  if (!ctx.IsOpen()) return 1;
  RestoreInfoPtr record = AllocateRestoreInfo(rt);
  if (!record) {
    NoMemory(rt, ctx);
    return -1;
  }
  const int16_t result = ReadRecord(rt, ctx, *record);
  if (result == 0) {
    out = std::move(record);
    return 0;
  }
  if (result < 0 && record->name) rt.ShowWarningName(record->name);
  return result;
}

}  // namespace ravex::tables
