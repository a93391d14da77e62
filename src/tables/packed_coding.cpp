#include "tables/packed_coding.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tables/table_stream.h"

namespace ravex::tables {

namespace {

// The key grows by an odd step, so it repeats after 256 bytes.
constexpr int32_t kKeyPeriod = 256;

// The packing coder.  A full buffer is written only when the next stored
// byte needs its room, so the file is written in whole 4096-byte pieces and
// the rest waits for the next call or for FinishTable.
class PackedWriter {
 public:
  PackedWriter(support::Runtime& rt, TableContext& ctx)
      : rt_(rt), ctx_(ctx), buffer_(ctx.buffer), fill_(ctx.fill), zeros_(ctx.zeroCount) {}

  bool Write(const uint8_t* bytes, uint32_t n) {
    uint32_t i = 0;
    while (i < n) {
      // One logical byte stores at most four bytes (FE n FE 00), so while
      // that much room is left no store needs to look at the buffer's end.
      const auto safe = static_cast<uint32_t>((kTableBufferSize - fill_) / kMaxStoredPerByte);
      if (safe == 0) {
        if (!TakeByte<true>(bytes[i++])) return Save(false);
        continue;
      }
      for (const uint32_t stop = std::min(n, i + safe); i < stop; ++i) {
        const uint8_t d = bytes[i];
        if (zeros_ == 0 && d != 0 && d != kEscape) {
          buffer_[fill_++] = d;  // the common case: a byte that stands for itself
        } else {
          TakeByte<false>(d);
        }
      }
    }
    return Save(true);
  }

 private:
  static constexpr int32_t kMaxStoredPerByte = 4;

  template <bool kChecked>
  bool TakeByte(uint8_t d) {
    if (d == 0) {
      // A run is stored at once when it reaches the longest count FE n can hold.
      if (++zeros_ < kMaxZeroRun) return true;
      zeros_ = 0;
      return Put<kChecked>(kEscape) && Put<kChecked>(kMaxZeroRun);
    }
    if (zeros_ == 1) {
      if (!Put<kChecked>(0)) return false;
    } else if (zeros_ > 1) {
      if (!Put<kChecked>(kEscape) || !Put<kChecked>(static_cast<uint8_t>(zeros_))) return false;
    }
    zeros_ = 0;
    if (d == kEscape) return Put<kChecked>(kEscape) && Put<kChecked>(0);
    return Put<kChecked>(d);
  }

  template <bool kChecked>
  bool Put(uint8_t stored) {
    if (kChecked && fill_ == kTableBufferSize) {
      ctx_.fill = fill_;
      if (!FlushTableBuffer(rt_, ctx_)) return false;
      fill_ = 0;
    }
    buffer_[fill_++] = stored;
    return true;
  }

  bool Save(bool ok) {
    ctx_.fill = fill_;
    ctx_.zeroCount = static_cast<int16_t>(zeros_);
    return ok;
  }

  support::Runtime& rt_;
  TableContext& ctx_;
  uint8_t* const buffer_;
  int32_t fill_;
  int zeros_;
};

}  // namespace

void ApplyRollingKey(uint8_t* bytes, int32_t n, uint8_t& key) {
  std::array<uint8_t, kKeyPeriod> pattern;
  for (int32_t j = 0; j < kKeyPeriod; ++j) {
    pattern[static_cast<std::size_t>(j)] = static_cast<uint8_t>(key + kKeyStep * j);
  }
  for (int32_t i = 0; i < n; i += kKeyPeriod) {
    const int32_t m = std::min(kKeyPeriod, n - i);
    for (int32_t j = 0; j < m; ++j) bytes[i + j] ^= pattern[static_cast<std::size_t>(j)];
  }
  key = static_cast<uint8_t>(key + kKeyStep * n);
}

bool WritePacked(support::Runtime& rt, TableContext& ctx, const uint8_t* bytes, uint32_t n) {
  return PackedWriter(rt, ctx).Write(bytes, n);
}

// Undoes the packing of an unkeyed buffer: runs of ordinary bytes are copied
// up to the next escape, an escape and its count are undone one at a time.
bool ReadPacked(support::Runtime& rt, TableContext& ctx, uint8_t* bytes, uint32_t n) {
  uint32_t got = 0;
  while (got < n) {
    if (ctx.owedZeros > 0) {
      const uint32_t k = std::min<uint32_t>(ctx.owedZeros, n - got);
      std::memset(bytes + got, 0, k);
      ctx.owedZeros = static_cast<uint16_t>(ctx.owedZeros - k);
      got += k;
      continue;
    }
    if (ctx.fill == 0 && !LoadTableBuffer(rt, ctx)) return false;
    const uint8_t* in = ctx.buffer + ctx.cursor;
    if (ctx.escapeSeen) {
      ctx.escapeSeen = false;
      if (*in == 0) {
        bytes[got++] = kEscape;
      } else {
        ctx.owedZeros = *in;
      }
      ++ctx.cursor;
      --ctx.fill;
      continue;
    }
    const auto avail = std::min<uint32_t>(static_cast<uint32_t>(ctx.fill), n - got);
    const auto* escape = static_cast<const uint8_t*>(std::memchr(in, kEscape, avail));
    const auto k = escape ? static_cast<uint32_t>(escape - in) : avail;
    std::memcpy(bytes + got, in, k);
    got += k;
    const auto taken = static_cast<int32_t>(k + (escape ? 1 : 0));
    ctx.escapeSeen = escape != nullptr;
    ctx.cursor += taken;
    ctx.fill -= taken;
  }
  return true;
}

}  // namespace ravex::tables
