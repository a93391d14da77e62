#include "tables/packed_coding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "tables/table_stream.h"

namespace ravex::tables {

namespace {

// The key grows by an odd step, so it repeats after 256 bytes.
constexpr int32_t kKeyPeriod = 256;

// Eight bytes at a time: a word is tested for a zero or an escape byte at once.
constexpr uint64_t kOnesWord = 0x0101010101010101ull;
constexpr uint64_t kHighBitsWord = 0x8080808080808080ull;
constexpr uint64_t kEscapeWord = kOnesWord * kEscape;

uint64_t LoadWord(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// The high bit of every zero byte of a word (little-endian), and perhaps of
// bytes above the first zero: exact as to whether there is one and which is
// the first.
uint64_t ZeroByteMask(uint64_t w) {
  return (w - kOnesWord) & ~w & kHighBitsWord;
}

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
      const uint32_t stop = std::min(n, i + safe);
      while (i < stop) {
        if (zeros_ == 0) {
          // Bytes that stand for themselves, eight at a time up to the first
          // zero or escape among them.
          while (stop - i >= 8) {
            const uint64_t word = LoadWord(bytes + i);
            const uint64_t special = ZeroByteMask(word) | ZeroByteMask(word ^ kEscapeWord);
            std::memcpy(buffer_ + fill_, &word, 8);
            if (special == 0) {
              fill_ += 8;
              i += 8;
              continue;
            }
            const auto k = static_cast<uint32_t>(std::countr_zero(special) / 8);
            fill_ += static_cast<int32_t>(k);
            i += k;
            break;
          }
          if (i == stop) break;
          const uint8_t d = bytes[i++];
          if (d != 0 && d != kEscape) {
            buffer_[fill_++] = d;
            continue;
          }
          TakeByte<false>(d);
          continue;
        }
        TakeByte<false>(bytes[i++]);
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

namespace {

// Unpacks what the loaded piece still holds to the end of ctx.unpacked, as
// far as there is room; false when it gave nothing (the piece is used up).
bool UnpackPiece(TableContext& ctx) {
  uint8_t* const first = ctx.unpacked.get() + ctx.unpackedEnd;
  uint8_t* out = first;
  uint8_t* const outEnd = ctx.unpacked.get() + kUnpackedSize;
  const uint8_t* in = ctx.buffer + ctx.cursor;
  const uint8_t* const inEnd = in + ctx.fill;
  uint32_t owed = ctx.owedZeros;
  bool escape = ctx.escapeSeen;
  if (escape && in < inEnd) {
    // The count of an escape that ended the previous piece.
    escape = false;
    if (*in == 0) {
      *out++ = kEscape;
    } else {
      owed = *in;
    }
    ++in;
  }
  for (;;) {
    if (owed > 0) {
      const auto k = std::min<uint32_t>(owed, static_cast<uint32_t>(outEnd - out));
      std::memset(out, 0, k);
      out += k;
      owed -= k;
      if (owed > 0) break;
    }
    if (in == inEnd || out == outEnd) break;
    // Plain bytes eight at a time up to the next escape.
    while (inEnd - in >= 8 && outEnd - out >= 8) {
      const uint64_t word = LoadWord(in);
      const uint64_t mask = ZeroByteMask(word ^ kEscapeWord);
      std::memcpy(out, &word, 8);
      if (mask == 0) {
        in += 8;
        out += 8;
        continue;
      }
      const auto k = static_cast<std::size_t>(std::countr_zero(mask) / 8);
      in += k;
      out += k;
      break;
    }
    while (in < inEnd && out < outEnd && *in != kEscape) *out++ = *in++;
    if (in == inEnd || out == outEnd) break;
    // An escape; out has room for the byte it may stand for.
    if (++in == inEnd) {
      escape = true;
      break;
    }
    if (*in == 0) {
      *out++ = kEscape;
    } else {
      owed = *in;
    }
    ++in;
  }
  const auto taken = static_cast<int32_t>(in - (ctx.buffer + ctx.cursor));
  ctx.cursor += taken;
  ctx.fill -= taken;
  ctx.owedZeros = static_cast<uint16_t>(owed);
  ctx.escapeSeen = escape;
  ctx.unpackedEnd = static_cast<uint32_t>(out - ctx.unpacked.get());
  return out != first;
}

void MakeUnpackedBuffer(TableContext& ctx) {
  if (!ctx.unpacked) ctx.unpacked = std::make_unique<uint8_t[]>(kUnpackedSize);
}

}  // namespace

// The next piece of the file is loaded only when everything before it has
// been taken, as a reader going byte by byte would.
bool ReadPacked(support::Runtime& rt, TableContext& ctx, uint8_t* bytes, uint32_t n) {
  MakeUnpackedBuffer(ctx);
  uint32_t got = 0;
  while (got < n) {
    if (ctx.unpackedAt == ctx.unpackedEnd) {
      ctx.unpackedAt = ctx.unpackedEnd = 0;
      if (!UnpackPiece(ctx) && !LoadTableBuffer(rt, ctx)) return false;
      continue;
    }
    const uint32_t k = std::min(ctx.unpackedEnd - ctx.unpackedAt, n - got);
    std::memcpy(bytes + got, ctx.unpacked.get() + ctx.unpackedAt, k);
    ctx.unpackedAt += k;
    got += k;
  }
  return true;
}

std::span<const uint8_t> UnpackedBytes(TableContext& ctx, uint32_t wanted) {
  if (ctx.coding != kCodingPacked) return {};
  MakeUnpackedBuffer(ctx);
  if (ctx.unpackedEnd - ctx.unpackedAt < wanted && wanted <= kUnpackedSize) {
    const uint32_t kept = ctx.unpackedEnd - ctx.unpackedAt;
    std::memmove(ctx.unpacked.get(), ctx.unpacked.get() + ctx.unpackedAt, kept);
    ctx.unpackedAt = 0;
    ctx.unpackedEnd = kept;
    UnpackPiece(ctx);
  }
  return {ctx.unpacked.get() + ctx.unpackedAt, ctx.unpackedEnd - ctx.unpackedAt};
}

void TakeUnpacked(TableContext& ctx, uint32_t n) {
  ctx.unpackedAt += n;
}

}  // namespace ravex::tables
