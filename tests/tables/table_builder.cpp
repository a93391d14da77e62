/*
 * Builds table-file bytes straight from the written format. Put16 and Put32 write little-endian
 * words, the unit builders lay out the fields, and WithChecksum appends each unit's sum. Stream
 * joins record units and adds the unchecked end marker. TableFile02 puts a header unit and a
 * coding unit in front of that stream, and for coding 1 it passes the whole stream, checksums
 * included, through Pack. MakeRestoreInfo and FromRestoreInfo convert between TestRecord and the
 * program's heap-owned RestoreInfo, and SampleRecord gives the same record for the same arguments.
 */
#include "table_builder.h"

#include <cstring>

namespace ravex::tables::testing {

namespace {
constexpr uint8_t kEsc = 0xFE;
}  // namespace

// Low byte first, so 0x1234 is written as 34 12.
void Put16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low word first, so 0x89ABCDEF becomes EF CD AB 89.
void Put32(Bytes& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

void Append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}
void Append(Bytes& out, std::string_view more) {
  out.insert(out.end(), more.begin(), more.end());
}

// Position is masked to 16 bits and the sum kept in 32 bits, then cut to 16 bits; for the unit
// {05, 03} the sum is (5^0)+(3^1) = 5+2 = 7.
uint16_t UnitSum(const Bytes& unit) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < unit.size(); ++i) sum += unit[i] ^ static_cast<uint32_t>(i & 0xFFFF);
  return static_cast<uint16_t>(sum);
}

Bytes WithChecksum(Bytes unit) {
  const uint16_t sum = UnitSum(unit);
  Put16(unit, sum);
  return unit;
}

// State word, time, then the 36-byte text, plus the 2-byte checksum, gives the 44 bytes.
Bytes HeaderUnit(std::string_view text, uint16_t state, uint32_t time) {
  Bytes b;
  Put16(b, state);
  Put32(b, time);
  Append(b, text);
  return WithChecksum(b);
}

Bytes CodingUnit(uint16_t mode) {
  Bytes b;
  Put16(b, mode);
  return WithChecksum(b);
}

Bytes RecordBody(const TestRecord& r) {
  Bytes b;
  // The length counts the terminating zero, so the name "X" is written as 02 00 'X' 00.
  Put16(b, static_cast<uint16_t>(r.name.size() + 1));
  Append(b, r.name);
  b.push_back(0);
  Put32(b, static_cast<uint32_t>(r.fileLength));
  Put16(b, r.time);
  Put16(b, r.date);
  Put32(b, r.wholeSum);
  Put16(b, r.wordSum);
  Put16(b, r.indexedSum);
  Put16(b, static_cast<uint16_t>(r.blocks.size()));
  for (const auto& blk : r.blocks) {
    Put32(b, static_cast<uint32_t>(blk.data.size()));
    Append(b, blk.data);
    // Signed fields are cast to unsigned first, so a fileOffset of -1 is written as FF FF FF FF.
    Put32(b, static_cast<uint32_t>(blk.fileOffset));
    Put32(b, static_cast<uint32_t>(blk.lead));
    Put32(b, static_cast<uint32_t>(blk.span));
  }
  return b;
}

Bytes RecordUnit(const TestRecord& r) {
  return WithChecksum(RecordBody(r));
}

// The end marker gets no checksum word.
Bytes EndMarker() {
  return {0xAA, 0x55};
}

Bytes Key(const Bytes& bytes) {
  Bytes out(bytes);
  // Each byte is XORed with the current key, which then grows by a fixed step with wraparound, so
  // a byte's key depends only on its position.
  uint8_t key = 0x6B;
  for (auto& b : out) {
    b ^= key;
    key = static_cast<uint8_t>(key + 0x9D);
  }
  return out;
}

// Runs of zeros become escape plus count, a single zero stays literal, and the escape byte itself
// becomes escape plus 0; before keying, 00 00 00 41 FE 00 packs to FE 03 41 FE 00 00.
Bytes Pack(const Bytes& logical) {
  Bytes out;
  int zeros = 0;
  auto flushZeros = [&] {
    if (zeros == 1) out.push_back(0);
    if (zeros > 1) {
      out.push_back(kEsc);
      out.push_back(static_cast<uint8_t>(zeros));
    }
    zeros = 0;
  };
  for (uint8_t d : logical) {
    if (d == 0) {
      // A run that reaches 255 is written as FE FF at once and counting starts again, so 256 zeros
      // give FE FF 00 and 511 give FE FF FE FF 00.
      if (++zeros == 255) {
        out.push_back(kEsc);
        out.push_back(0xFF);
        zeros = 0;
      }
      continue;
    }
    flushZeros();
    out.push_back(d);
    // The 0 after a literal escape is what Unpack reads as a count of zero.
    if (d == kEsc) out.push_back(0);
  }
  flushZeros();
  return Key(out);
}

Bytes Unpack(const Bytes& stored) {
  const Bytes plain = Key(stored);
  Bytes out;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] != kEsc) {
      out.push_back(plain[i]);
    } else if (i + 1 < plain.size()) {
      const uint8_t n = plain[++i];
      // A count of zero stands for the escape byte itself; any other count expands to that many
      // zeros.
      if (n == 0) {
        out.push_back(kEsc);
      } else {
        out.insert(out.end(), n, 0);
      }
    }
  }
  return out;
}

namespace {
// Record units are written in order and followed by the end marker; the stream is the same for
// both versions.
Bytes Stream(const std::vector<TestRecord>& records) {
  Bytes s;
  for (const auto& r : records) Append(s, RecordUnit(r));
  Append(s, EndMarker());
  return s;
}
}  // namespace

Bytes TableFile02(const std::vector<TestRecord>& records, uint16_t coding) {
  Bytes f = HeaderUnit(kText02);
  Append(f, CodingUnit(coding));
  const Bytes s = Stream(records);
  // Only coding 1 is packed. Any other value stores the stream plain, even though the coding unit
  // still records that value.
  Append(f, coding == 1 ? Pack(s) : s);
  return f;
}

// Version 01 has no coding unit and is never packed.
Bytes TableFile01(const std::vector<TestRecord>& records) {
  Bytes f = HeaderUnit(kText01);
  Append(f, Stream(records));
  return f;
}

RestoreInfoPtr MakeRestoreInfo(support::Runtime& rt, const TestRecord& r) {
  RestoreInfoPtr info = AllocateRestoreInfo(rt);
  // An allocation failure gives an empty owner, and no fields are filled in.
  if (!info) return {};
  SetRestoreInfoName(rt, *info, r.name);
  info->fileLength = r.fileLength;
  info->stamp = {r.time, r.date};
  info->wholeSum = r.wholeSum;
  info->wordSum = r.wordSum;
  info->indexedSum = r.indexedSum;
  info->blockCount = static_cast<int16_t>(r.blocks.size());
  for (std::size_t i = 0; i < r.blocks.size(); ++i) {
    RestoreBlock& b = info->blocks[i];
    AllocateBlockData(rt, b, static_cast<int32_t>(r.blocks[i].data.size()));
    // memcpy is skipped when there is nothing to copy.
    if (!r.blocks[i].data.empty()) {
      std::memcpy(b.data, r.blocks[i].data.data(), r.blocks[i].data.size());
    }
    b.fileOffset = r.blocks[i].fileOffset;
    b.lead = r.blocks[i].lead;
    b.span = r.blocks[i].span;
  }
  return info;
}

TestRecord FromRestoreInfo(const RestoreInfo& info) {
  TestRecord r;
  // A null name reads back as an empty string.
  r.name = info.name ? info.name : "";
  r.fileLength = info.fileLength;
  r.time = info.stamp.time;
  r.date = info.stamp.date;
  r.wholeSum = info.wholeSum;
  r.wordSum = info.wordSum;
  r.indexedSum = info.indexedSum;
  for (int i = 0; i < info.blockCount; ++i) {
    const RestoreBlock& b = info.blocks[i];
    TestBlock tb;
    // Data is copied only when the length is positive, so a block with no data compares equal to
    // an empty TestBlock.
    if (b.dataLength > 0) tb.data.assign(b.data, b.data + b.dataLength);
    tb.fileOffset = b.fileOffset;
    tb.lead = b.lead;
    tb.span = b.span;
    r.blocks.push_back(tb);
  }
  return r;
}

TestRecord SampleRecord(const std::string& name, int blocks, int dataLength, uint32_t seed) {
  TestRecord r;
  r.name = name;
  // The fields are linear in seed, so seed 3 gives fileLength 1111, time 0x6003 and date 0x2103.
  r.fileLength = static_cast<int32_t>(1000 + seed * 37);
  r.time = static_cast<uint16_t>(0x6000 + seed);
  r.date = static_cast<uint16_t>(0x2100 + seed);
  r.wholeSum = 0xDEADBEEF ^ seed;
  r.wordSum = static_cast<uint16_t>(0xBEEF + seed);
  r.indexedSum = static_cast<uint16_t>(0x1234 * seed);
  // A linear congruential sequence supplies the data bytes. Bits 16 to 23 of each state become one
  // byte, and the +1 keeps seed 0 from starting the sequence at zero.
  uint32_t x = seed * 2654435761u + 1;
  for (int i = 0; i < blocks; ++i) {
    TestBlock b;
    for (int k = 0; k < dataLength; ++k) {
      x = x * 1103515245u + 12345u;
      b.data.push_back(static_cast<uint8_t>(x >> 16));
    }
    // With dataLength 40, block 2 gets offset 200, lead 2 and span 42.
    b.fileOffset = i * 100;
    b.lead = i;
    b.span = dataLength + i;
    r.blocks.push_back(b);
  }
  return r;
}

}  // namespace ravex::tables::testing
