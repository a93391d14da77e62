// The records of the TransferFile: commands, items, end records.  A record
// that is rejected is never consumed, so a caller that reports the damage
// leaves the reader where the damage is.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "analysis/classify.h"
#include "analysis/split_path.h"
#include "support/byte_io.h"
#include "support/file_ops.h"
#include "transfer/transfer_reader.h"
#include "ui/resource_ids.h"

namespace ravex::transfer {

namespace {

uint32_t Unread(const TransferReader& tr) {
  return tr.buffered + tr.notLoaded;
}
const uint8_t* Record(const TransferReader& tr) {
  return tr.buffer.data() + tr.cursor;
}

// Moves the unread bytes to the front and fills the rest of the buffer from
// the file.  False after a failed read (message 208 shown).
bool Load(TransferReader& tr) {
  if (tr.notLoaded == 0) return true;
  if (tr.buffered != 0 && tr.cursor != 0)
    std::memmove(tr.buffer.data(), tr.buffer.data() + tr.cursor, tr.buffered);
  tr.cursor = 0;
  uint32_t n = kTransferBufferSize - tr.buffered;
  if (n > tr.notLoaded) n = tr.notLoaded;
  if (support::ReadExact(tr.rt, tr.handle, tr.buffer.data() + tr.buffered, n) != 0) return false;
  tr.buffered += n;
  tr.notLoaded -= n;
  return true;
}

// Time, date and size 0 and an empty name: the body of a command or end record.
bool EmptyBody(const uint8_t* r) {
  for (uint32_t i = kRecordKindOffset + 1; i < kRecordHeadSize; ++i)
    if (r[i] != 0) return false;
  return true;
}

void Consume(TransferReader& tr, uint32_t n) {
  tr.cursor += n;
  tr.buffered -= n;
}

// The length of the item's name, or -1 when the record does not end within
// the buffer or its name is longer than an item may carry.
int32_t ItemNameLength(const TransferReader& tr) {
  uint32_t limit = tr.buffered < kLongestRecord ? tr.buffered : kLongestRecord;
  const uint8_t* r = Record(tr);
  for (uint32_t i = kRecordNameOffset; i < limit; ++i)
    if (r[i] == 0) return static_cast<int32_t>(i - kRecordNameOffset);
  return -1;
}

TransferItemPtr CopyItem(TransferReader& tr, uint32_t nameLength) {
  const uint8_t* r = Record(tr);
  const std::string_view name(reinterpret_cast<const char*>(r + kRecordNameOffset), nameLength);
  TransferItemPtr item = AllocateTransferItem(tr.rt, name);
  if (!item) return {};
  item->kind = static_cast<char>(r[kRecordKindOffset]);
  item->time = support::GetU16(r + kRecordTimeOffset);
  item->date = support::GetU16(r + kRecordDateOffset);
  item->size = support::GetU32(r + kRecordSizeOffset);
  return item;
}

// A name from outside input must not reach a file of another drive: only
// "X:\..." with the TransferFile's own drive letter names a file of this disk.
bool OnTransferDrive(const TransferReader& tr, const TransferItem& item) {
  const std::string_view name = item.NameView();
  if (name.size() < 3 || name[1] != ':' || name[2] != '\\') return false;
  char d = name[0];
  if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 'a' + 'A');
  return d == TransferFileDrive(tr);
}

// With the content check off only the extension tells an executable, and
// items of other files are not worth handing out.  The extension is the one
// the rest of the program sees in a name: at most three characters, compared
// as it stands; the slots then take any extension they begin with, the empty
// one included.
bool ExecutableByExtension(TransferReader& tr, std::string_view name) {
  static constexpr std::string_view kFixed[] = {"EXE", "COM", "SYS", "BAT", "XTP"};
  const std::string extension = analysis::SplitPath(name).extension;
  for (std::string_view fixed : kFixed)
    if (extension == fixed) return true;
  return analysis::MatchExtensionSlots(tr.rt.settings.record, extension) != 0;
}

bool PassesFilter(TransferReader& tr, const TransferItem& item) {
  if (!OnTransferDrive(tr, item)) return false;
  if (tr.rt.settings.contentCheck != 0) return true;
  return ExecutableByExtension(tr, item.NameView());
}

// One record of an item list: 0 with an item, kEndOfList, or an error code.
int16_t ReadOneItem(TransferReader& tr, TransferItemPtr& place) {
  if (Unread(tr) < kRecordHeadSize) return kDamaged;
  if (tr.buffered <= kLongestRecord && !Load(tr)) return kReadError;
  const uint8_t* r = Record(tr);
  switch (r[kRecordKindOffset]) {
    case kEndLetter:
      if (!EmptyBody(r)) return kDamaged;
      Consume(tr, kRecordHeadSize);
      return kEndOfList;
    case kAddedLetter:
    case kDeletedLetter:
    case kUpdatedLetter: {
      const int32_t n = ItemNameLength(tr);
      if (n < 0) return kDamaged;
      TransferItemPtr item = CopyItem(tr, static_cast<uint32_t>(n));
      if (!item) return kNoMemory;
      Consume(tr, kRecordHeadSize + static_cast<uint32_t>(n));
      place = std::move(item);
      return 0;
    }
    default:
      return kDamaged;
  }
}

}  // namespace

int16_t RCMD(TransferReader& tr) {
  if (!tr.IsOpen()) return kNotOpen;
  if (Unread(tr) == 0) return kEndOfFile;
  if (Unread(tr) < kRecordHeadSize) return kDamaged;
  if (tr.buffered < kRecordHeadSize && !Load(tr)) return kReadError;
  const uint8_t* r = Record(tr);
  if (!EmptyBody(r)) return kDamaged;
  const uint8_t kind = r[kRecordKindOffset];
  if (kind != kBatchLetter && kind != kRequestLetter && kind != kZeroTableLetter) return kDamaged;
  if (kind == kRequestLetter) {
    if (tr.requestCount == 0) tr.firstRequestOffset = tr.fileLength - tr.notLoaded - tr.buffered;
    // Only "none yet" matters for the offset; the count must not wrap back to it.
    if (tr.requestCount < INT16_MAX) ++tr.requestCount;
  }
  Consume(tr, kRecordHeadSize);
  return kind;
}

int16_t RITEM(TransferReader& tr, TransferItemPtr& place) {
  place.Reset();
  if (!tr.IsOpen()) return kNotOpen;
  for (;;) {
    TransferItemPtr item;
    const int16_t r = ReadOneItem(tr, item);
    if (r != 0) return r;
    if (PassesFilter(tr, *item)) {
      place = std::move(item);
      return 0;
    }
  }
}

int16_t SkipItemList(TransferReader& tr) {
  for (;;) {
    TransferItemPtr item;
    const int16_t r = RITEM(tr, item);
    if (r == 0) continue;
    if (r == kEndOfList) return 0;
    ReportRitemError(tr.rt, r);
    return -1;
  }
}

int16_t SkipRequests(TransferReader& tr) {
  for (;;) {
    const int16_t c = RCMD(tr);
    if (c == kEndOfFile) {
      CloseTransferFile(tr, kCutRequests);
      return 0;
    }
    if (c != kCmdRequest) return -1;
    SkipItemList(tr);
  }
}

namespace {

// The messages both readers share: damage, a read error, a file not open, and
// anything else.
int16_t ReaderErrorMessage(int16_t code) {
  switch (code) {
    case kDamaged:
      return ui::kMsgTransferDamaged;
    case kReadError:
      return ui::kMsgTransferReadError;
    case kNotOpen:
      return ui::kMsgTransferNotOpen;
    default:
      return ui::kMsgTransferBadErrorCode;
  }
}

}  // namespace

void ReportRcmdError(support::Runtime& rt, int16_t code) {
  rt.ShowMessage(ReaderErrorMessage(code));
}

void ReportRitemError(support::Runtime& rt, int16_t code) {
  rt.ShowMessage(code == kNoMemory ? ui::kMsgNoMemory : ReaderErrorMessage(code));
}

}  // namespace ravex::transfer
