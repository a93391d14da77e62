// The TableContext and the operations through which the program creates,
// writes, reads and closes CureTable files.  A table is only ever passed
// front to back, 4096 bytes at a time, and never held in memory as a whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "support/runtime.h"
#include "tables/restore_info.h"
#include "tables/table_format.h"

namespace ravex::tables {

using support::kMsgNoMemory;

// Longest path a context holds (a 100-byte buffer with its zero).
inline constexpr std::size_t kMaxTablePath = 99;
// Saved attributes of a context that CreateTable made.
inline constexpr int16_t kCreatedByUs = -100;

// Reading: why a file was not read as far as it goes, when the reason lies
// not in its bytes but in reading them now.  A file that cannot be opened,
// its length asked, a piece of it read, or memory found for its buffer or a
// record says nothing about whether it is whole; damage is not a fault here.
enum class ReadFault : uint8_t {
  kNone,
  kNotOpened,  // silent: a missing file is ordinary for most callers
  kFailed,     // the failing operation's message shown
};

struct TableContext {
  TableContext() = default;
  TableContext(const TableContext&) = delete;
  TableContext& operator=(const TableContext&) = delete;

  bool IsOpen() const { return handle != support::kNoHandle; }

  std::string path;
  int16_t handle = support::kNoHandle;
  uint8_t* buffer = nullptr;  // kTableBufferSize bytes of the program's heap
  int32_t cursor = 0;         // reading: index of the next unread byte
  int32_t fill = 0;           // writing: bytes waiting; reading: bytes not yet taken
  // Writing: logical bytes passed in so far, header included.  Reading: bytes
  // of the file not yet loaded into the buffer.
  int32_t byteCount = 0;
  UnitChecksum checksum;
  int16_t coding = kCodingPlain;
  int16_t zeroCount = 0;    // writer: zero bytes counted, not yet stored
  uint16_t owedZeros = 0;   // reader: zero bytes still to deliver
  bool escapeSeen = false;  // reader: the previous stored byte was the escape
  // Reader: logical bytes already unpacked from the loaded piece and not yet
  // taken.  Records are read a few bytes at a time, so the piece is unpacked
  // in long runs ahead of them; nothing is unpacked beyond the loaded piece,
  // so the file is read exactly when it was without this.  A working copy on
  // the host side, not memory the program holds.
  std::unique_ptr<uint8_t[]> unpacked;
  uint32_t unpackedAt = 0;
  uint32_t unpackedEnd = 0;
  // The rolling key of the next byte to be keyed.  Keying is done a buffer at
  // a time: the writer keys its buffer as it writes it out, from keyFrom on
  // (the header before it is stored as it is), and the reader unkeys each
  // piece as it loads it.
  uint8_t key = kKeyStart;
  int32_t keyFrom = 0;
  int16_t savedAttributes = -1;
  ReadFault readFault = ReadFault::kNone;
};

// 0 created and header written; 1 failed (message shown, context closed).
int16_t CreateTable(support::Runtime& rt, std::string_view path, TableContext& ctx);
// 0 open with the header accepted; 1 not a usable table; 2 stamp or header
// text could not be read.  The stamp read goes to rt.openedTableStamp.
int16_t OpenTable(support::Runtime& rt, std::string_view path, TableContext& ctx);
// 0 written (perhaps still in the buffer); 1 failed or context closed.
int16_t WriteTableRecord(support::Runtime& rt, TableContext& ctx, const RestoreInfo& record);
// 0 a record is handed over in out; 1 end marker or context closed; -1
// damaged or unreadable.  Whatever out held is released first (before the
// new record is allocated); it stays empty unless the result is 0.
int16_t ReadTableRecord(support::Runtime& rt, TableContext& ctx, RestoreInfoPtr& out);
// Writes the end marker and the rest of the buffer, puts the file on the
// disk (DOS commit) and closes it.  The buffer is released and the file
// closed also on failure (result 1).
int16_t FinishTable(support::Runtime& rt, TableContext& ctx);
// Closes without writing anything more; 1 when the context was not open.
int16_t CloseTable(support::Runtime& rt, TableContext& ctx);
// Writing: logical bytes so far; reading: bytes of the file not yet loaded.
int32_t TableBytesLeft(const TableContext& ctx);
// What reading a table file to its end found.
enum class TableCheck : int16_t {
  // Every record, the end marker and nothing after it.
  kWhole,
  // Damaged, cut short or not a table: its bytes say it is not whole.
  kIncomplete,
  // It could not be opened or read through now (another program holds it,
  // a read fault, a drive not ready, no memory): nothing is known of it.
  // The failure's message is shown (205 when it could not be opened).
  kUnreadable,
};
// Reads a table file to its end; state is the table's state number when it
// is whole.  Damaged records are not reported.
TableCheck CheckWholeTable(support::Runtime& rt, std::string_view path, uint16_t& state);
// Writes a copy of the table at from to a new file at to, its header unit
// taking rt.tableStamp; the version text and every byte after the header
// unit stay as they are.  The copy is put on the disk (DOS commit).  0, or 1
// with the failure shown.
int16_t CopyTableWithFreshHeader(support::Runtime& rt, std::string_view from, std::string_view to);
// Rewrites the header unit of an existing table with rt.tableStamp, keeping
// its version, its coding-mode word, its records and its attributes.
int16_t RefreshTableHeader(support::Runtime& rt, std::string_view path);

}  // namespace ravex::tables
