// Opening, creating, finishing and closing table files, and the header unit.
#include <algorithm>
#include <cstring>

#include "support/byte_io.h"
#include "support/file_ops.h"
#include "tables/table_context.h"
#include "tables/table_stream.h"

namespace ravex::tables {

namespace {

const uint8_t* Bytes(std::string_view s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

// Gives up a context that is open: buffer back to the heap, file closed.
void Abandon(support::Runtime& rt, TableContext& ctx) {
  ReleaseTableBuffer(rt, ctx);
  support::CloseFile(rt, ctx.handle);
}

bool WriteHeaderUnit(support::Runtime& rt, TableContext& ctx, std::string_view text) {
  return WriteTableU16(rt, ctx, rt.tableStamp.state) &&
         WriteTableU32(rt, ctx, rt.tableStamp.time) &&
         WriteTableBytes(rt, ctx, Bytes(text), kHeaderTextSize) && WriteUnitChecksum(rt, ctx);
}

bool WriteCodingMode(support::Runtime& rt, TableContext& ctx, int16_t coding) {
  return WriteTableU16(rt, ctx, static_cast<uint16_t>(coding)) && WriteUnitChecksum(rt, ctx);
}

// 0, or the OpenTable result that belongs to what went wrong.
int16_t ReadHeaderUnit(support::Runtime& rt, TableContext& ctx, std::string_view& version) {
  uint8_t stamp[kStampSize];
  uint8_t text[kHeaderTextSize];
  if (!ReadTableBytes(rt, ctx, stamp, kStampSize)) return 2;
  rt.openedTableStamp = {support::GetU16(stamp), support::GetU32(stamp + 2)};
  if (!ReadTableBytes(rt, ctx, text, kHeaderTextSize)) return 2;
  if (!CheckUnitChecksum(rt, ctx)) return 1;
  const std::string_view got(reinterpret_cast<const char*>(text), kHeaderTextSize);
  if (got == kHeaderText01) {
    version = kHeaderText01;
  } else if (got == kHeaderText02) {
    version = kHeaderText02;
  } else {
    return 1;
  }
  return 0;
}

bool ReadCodingMode(support::Runtime& rt, TableContext& ctx, int16_t& coding) {
  uint16_t word = 0;
  if (!ReadTableU16(rt, ctx, word) || !CheckUnitChecksum(rt, ctx)) return false;
  coding = static_cast<int16_t>(word);
  return true;
}

bool SetContextPath(TableContext& ctx, std::string_view path) {
  if (path.size() > kMaxTablePath) return false;
  ctx.path.assign(path);
  return true;
}

}  // namespace

int16_t CreateTable(support::Runtime& rt, std::string_view path, TableContext& ctx) {
  if (!SetContextPath(ctx, path)) {
    rt.ShowMessage(support::kMsgOpenForWrite);
    return 1;
  }
  ctx.savedAttributes = kCreatedByUs;
  if (support::CreateForWrite(rt, path, ctx.handle) != 0) return 1;
  if (!AllocateTableBuffer(rt, ctx)) {
    support::CloseFile(rt, ctx.handle);
    return 1;
  }
  ResetTableStream(ctx, kCodingPlain);
  ctx.byteCount = 0;
  if (!WriteHeaderUnit(rt, ctx, kHeaderText02) || !WriteCodingMode(rt, ctx, kCodingPacked)) {
    Abandon(rt, ctx);
    return 1;
  }
  StartPackedWriting(ctx);
  return 0;
}

int16_t OpenTable(support::Runtime& rt, std::string_view path, TableContext& ctx) {
  if (!SetContextPath(ctx, path)) return 1;
  ctx.savedAttributes = support::GetAttributes(rt, path);
  if (support::OpenForRead(rt, path, ctx.handle) != 0) {
    ctx.readFault = ReadFault::kNotOpened;
    return 1;
  }
  int32_t length = -1;
  if (support::GetFileLength(rt, ctx.handle, length) != 0 || !AllocateTableBuffer(rt, ctx)) {
    ctx.readFault = ReadFault::kFailed;
    support::CloseFile(rt, ctx.handle);
    return 1;
  }
  ResetTableStream(ctx, kCodingPlain);
  ctx.byteCount = length;

  std::string_view version;
  int16_t result = ReadHeaderUnit(rt, ctx, version);
  int16_t coding = kCodingPlain;
  if (result == 0 && version == kHeaderText02 && !ReadCodingMode(rt, ctx, coding)) result = 1;
  if (result == 0 && coding != kCodingPlain && coding != kCodingPacked) result = 1;
  if (result != 0) {
    Abandon(rt, ctx);
    return result;
  }
  if (coding == kCodingPacked) {
    StartPackedReading(ctx);
  } else {
    ResetTableCoders(ctx);
  }
  return 0;
}

int16_t FinishTable(support::Runtime& rt, TableContext& ctx) {
  if (!ctx.IsOpen()) return 1;
  // The marker's bytes are not zero, so no zero run is left counted after it.
  // A finished table is on the disk before anything can replace the old one
  // with it, so that no crash leaves a disk without a whole table.
  const bool ok = WriteTableU16(rt, ctx, kEndMarker) && FlushTableBuffer(rt, ctx) &&
                  support::CommitFile(rt, ctx.handle) == 0;
  Abandon(rt, ctx);
  return ok ? 0 : 1;
}

int16_t CloseTable(support::Runtime& rt, TableContext& ctx) {
  if (!ctx.IsOpen()) return 1;
  Abandon(rt, ctx);
  return 0;
}

int32_t TableBytesLeft(const TableContext& ctx) {
  return ctx.byteCount;
}

// Rewrites the 44 bytes of the header unit of an open file; the version text
// stays what it was (anything but version 02 is written back as version 01).
static bool RewriteHeaderUnit(support::Runtime& rt, TableContext& ctx) {
  char text[kHeaderTextSize];
  if (support::SeekTo(rt, ctx.handle, kHeaderTextOffset) != 0 ||
      support::ReadExact(rt, ctx.handle, text, kHeaderTextSize) != 0 ||
      support::SeekTo(rt, ctx.handle, 0) != 0 || !AllocateTableBuffer(rt, ctx)) {
    return false;
  }
  const bool v02 = std::string_view(text, kHeaderTextSize) == kHeaderText02;
  ResetTableStream(ctx, kCodingPlain);
  ctx.byteCount = 0;
  return WriteHeaderUnit(rt, ctx, v02 ? kHeaderText02 : kHeaderText01) && FlushTableBuffer(rt, ctx);
}

int16_t RefreshTableHeader(support::Runtime& rt, std::string_view path) {
  TableContext ctx;
  if (!SetContextPath(ctx, path)) return 1;
  const int16_t attributes = support::GetAttributes(rt, path);
  bool ok = support::OpenForModify(rt, path, ctx.handle) == 0;
  if (ok) {
    ok = RewriteHeaderUnit(rt, ctx);
    Abandon(rt, ctx);
  }
  // The open made the file archive only; it gets its attributes back also
  // when the open or the rewrite failed, so a hidden table stays hidden.
  if (attributes >= 0) support::SetAttributes(rt, path, static_cast<uint8_t>(attributes));
  return ok ? 0 : 1;
}

namespace {

// The bytes after the header unit, as they are, through the copy's buffer.
bool CopyAfterHeader(support::Runtime& rt, TableContext& in, TableContext& out) {
  int32_t length = -1;
  if (support::GetFileLength(rt, in.handle, length) != 0 || length < kHeaderUnitSize ||
      support::SeekTo(rt, in.handle, kHeaderUnitSize) != 0) {
    return false;
  }
  for (int32_t left = length - kHeaderUnitSize; left > 0;) {
    const auto n = static_cast<uint32_t>(std::min(left, kTableBufferSize));
    if (support::ReadExact(rt, in.handle, out.buffer, n) != 0 ||
        support::WriteExact(rt, out.handle, out.buffer, n) != 0) {
      return false;
    }
    left -= static_cast<int32_t>(n);
  }
  return true;
}

bool WriteCopy(support::Runtime& rt, TableContext& in, TableContext& out) {
  char text[kHeaderTextSize];
  if (support::SeekTo(rt, in.handle, kHeaderTextOffset) != 0 ||
      support::ReadExact(rt, in.handle, text, kHeaderTextSize) != 0 ||
      !AllocateTableBuffer(rt, out)) {
    return false;
  }
  const bool v02 = std::string_view(text, kHeaderTextSize) == kHeaderText02;
  ResetTableStream(out, kCodingPlain);
  out.byteCount = 0;
  return WriteHeaderUnit(rt, out, v02 ? kHeaderText02 : kHeaderText01) &&
         FlushTableBuffer(rt, out) && CopyAfterHeader(rt, in, out) &&
         support::CommitFile(rt, out.handle) == 0;
}

}  // namespace

int16_t CopyTableWithFreshHeader(support::Runtime& rt, std::string_view from, std::string_view to) {
  TableContext in;
  TableContext out;
  if (!SetContextPath(in, from) || !SetContextPath(out, to)) return 1;
  if (support::OpenForRead(rt, from, in.handle) != 0) {
    rt.ShowMessage(support::kMsgOpenForRead);
    return 1;
  }
  bool ok = support::CreateForWrite(rt, to, out.handle) == 0;
  if (ok) {
    ok = WriteCopy(rt, in, out);
    Abandon(rt, out);
  }
  support::CloseFile(rt, in.handle);
  return ok ? 0 : 1;
}

}  // namespace ravex::tables
