/*
 * Takes apart a TransferFile from an earlier run and writes the records of a new one.
 * ParseTransfer reads the two stamps, then walks the blocks: an optional zero-table command first,
 * then batch blocks, then request blocks to the end, each an item list closed by an end record. It
 * splits the bytes at the first request into changes and requests, and RequestedNames reads the
 * names back from the requests. The Put functions append stamps, commands, items and blocks, and
 * EncodeSideFile writes key and value lines under its header.
 */
#include "checker/transfer_out.h"

#include <algorithm>

namespace ravex::checker {

namespace {

// The nine bytes after a command or end letter are all zero.
bool ZeroFields(ByteReader& in) {
  // The loop starts at 1 because the letter already read is the first byte of the record head.
  for (std::size_t i = 1; i < transfer::kRecordHeadSize; ++i) {
    if (in.U8() != 0) return false;
  }
  return in.ok();
}

Stamp ReadStamp(ByteReader& in) {
  Stamp s;
  s.state = in.U16();
  for (uint8_t& b : s.carried) b = in.U8();
  return s;
}

bool SkipItem(ByteReader& in) {
  in.U16();
  in.U16();
  in.U32();
  // The bound is inclusive, so a name of exactly kMaxItemName characters plus its zero byte
  // passes, while a longer one fails.
  for (std::size_t n = 0; n <= transfer::kMaxItemName; ++n) {
    const uint8_t c = in.U8();
    if (!in.ok()) return false;
    if (c == 0) return true;
  }
  return false;
}

bool SkipItemList(ByteReader& in) {
  for (;;) {
    const uint8_t kind = in.U8();
    if (!in.ok()) return false;
    if (kind == transfer::kEndLetter) return ZeroFields(in);
    if (kind != transfer::kAddedLetter && kind != transfer::kDeletedLetter &&
        kind != transfer::kUpdatedLetter)
      return false;
    if (!SkipItem(in)) return false;
  }
}

}  // namespace

bool ParseTransfer(const Bytes& bytes, ExistingTransfer& out) {
  out = ExistingTransfer{};
  ByteReader in(bytes);
  out.base = ReadStamp(in);
  out.current = ReadStamp(in);
  if (!in.ok()) return false;
  // With no request block this stays at the end, so requests comes out empty and changes runs to
  // the last byte.
  std::size_t firstRequest = bytes.size();
  bool first = true;
  while (in.left() > 0) {
    const std::size_t at = in.position();
    const uint8_t kind = in.U8();
    if (!ZeroFields(in)) return false;
    // A zero-table command is accepted only as the very first block.
    if (kind == transfer::kZeroTableLetter) {
      if (!first) return false;
    } else if (kind == transfer::kBatchLetter || kind == transfer::kRequestLetter) {
      // Requests are the last blocks; a batch after one breaks the grammar.
      if (kind == transfer::kBatchLetter && out.hadRequests) return false;
      if (kind == transfer::kRequestLetter && !out.hadRequests) {
        out.hadRequests = true;
        firstRequest = at;
      }
      if (!SkipItemList(in)) return false;
    } else {
      return false;
    }
    first = false;
  }
  out.changes.assign(bytes.begin() + transfer::kTransferHeaderSize, bytes.begin() + firstRequest);
  out.requests.assign(bytes.begin() + firstRequest, bytes.end());
  return true;
}

std::vector<std::string> RequestedNames(const Bytes& requests) {
  std::vector<std::string> names;
  ByteReader in(requests);
  while (in.left() > 0) {
    const uint8_t kind = in.U8();
    // Request and end records are skipped whole. Any other letter is read as an item: time, date,
    // size, then a zero-ended name.
    if (kind == transfer::kRequestLetter || kind == transfer::kEndLetter) {
      for (std::size_t i = 1; i < transfer::kRecordHeadSize; ++i) in.U8();
      continue;
    }
    in.U16();
    in.U16();
    in.U32();
    std::string name;
    for (uint8_t c; in.ok() && (c = in.U8()) != 0 && in.ok();) name.push_back(static_cast<char>(c));
    // A name cut off by the end of the bytes is dropped, not kept half-read.
    if (!in.ok()) break;
    names.push_back(std::move(name));
  }
  return names;
}

void PutStamp(Bytes& out, const Stamp& stamp) {
  PutU16(out, stamp.state);
  for (uint8_t b : stamp.carried) PutU8(out, b);
}

void PutCommand(Bytes& out, char kind) {
  PutU8(out, static_cast<uint8_t>(kind));
  for (std::size_t i = 1; i < transfer::kRecordHeadSize; ++i) PutU8(out, 0);
}

void PutItem(Bytes& out, const Item& item) {
  PutU8(out, static_cast<uint8_t>(item.kind));
  PutU16(out, item.time);
  PutU16(out, item.date);
  PutU32(out, item.size);
  // Cutting the name keeps every written item within the bound that SkipItem accepts.
  PutText(out, item.name.substr(0, transfer::kMaxItemName));
  PutU8(out, 0);
}

void PutBlock(Bytes& out, char command, const std::vector<Item>& items) {
  PutCommand(out, command);
  for (const Item& item : items) PutItem(out, item);
  PutCommand(out, transfer::kEndLetter);
}

Bytes EncodeSideFile(const std::vector<SidePair>& pairs) {
  Bytes out;
  PutText(out, kSideFileHeader);
  for (const SidePair& p : pairs) {
    // Empty keys are left out as well as long ones.
    if (p.key.empty() || p.key.size() > kMaxSideKey) continue;
    PutText(out, p.key);
    PutText(out, "\r\n");
    PutText(out, std::string_view(p.value).substr(0, kMaxSideValue));
    PutText(out, "\r\n");
  }
  return out;
}

}  // namespace ravex::checker
