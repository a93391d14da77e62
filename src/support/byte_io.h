// Little-endian fields of every file the programs write and read: the
// in-place fields of the platform, and appending and reading forward.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/le_bytes.h"

namespace ravex::support {

// Fields in place, in a buffer the caller has sized.
using platform::GetU16;
using platform::GetU32;
using platform::PutU16;
using platform::PutU32;

// Fields appended to a growing file image.
using Bytes = std::vector<uint8_t>;
// Takes the next piece of a file being written; false when it cannot.
using ByteSink = std::function<bool(const uint8_t* data, std::size_t size)>;

inline void PutU8(Bytes& out, uint8_t v) {
  out.push_back(v);
}
inline void PutU16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(Bytes& out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}
inline void PutU64(Bytes& out, uint64_t v) {
  PutU32(out, static_cast<uint32_t>(v));
  PutU32(out, static_cast<uint32_t>(v >> 32));
}
inline void PutText(Bytes& out, std::string_view text) {
  for (char c : text) out.push_back(static_cast<uint8_t>(c));
}

// Reads forward through a byte range; every read past the end fails and
// leaves the reader failed, so a parser checks once at the end of a step.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit ByteReader(const Bytes& bytes) : ByteReader(bytes.data(), bytes.size()) {}

  bool ok() const { return ok_; }
  std::size_t position() const { return pos_; }
  std::size_t left() const { return ok_ ? size_ - pos_ : 0; }

  uint8_t U8() {
    if (!Need(1)) return 0;
    return data_[pos_++];
  }
  uint16_t U16() {
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (uint16_t{U8()} << 8));
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | (uint32_t{U16()} << 16);
  }
  uint64_t U64() {
    const uint64_t lo = U32();
    return lo | (uint64_t{U32()} << 32);
  }
  // n bytes as text; empty (and failed) when fewer are left.
  std::string_view Text(std::size_t n) {
    if (!Need(n)) return {};
    const std::string_view t(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return t;
  }

 private:
  bool Need(std::size_t n) {
    if (!ok_ || size_ - pos_ < n) ok_ = false;
    return ok_;
  }

  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace ravex::support
