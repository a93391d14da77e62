#include "analysis/file_sums.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "support/file_ops.h"

namespace ravex::analysis {

namespace {

// The sums are additive, so they are taken lane by lane over 16-byte vectors
// and the lanes added up at the end: reading a file from the page cache is
// faster than a word-by-word loop could keep up with.  The vectors are the
// compiler's generic ones, so this stays portable; the lane order matches
// the byte order only on little-endian hosts.
using U16x8 = uint16_t __attribute__((vector_size(16)));
using U32x4 = uint32_t __attribute__((vector_size(16)));

constexpr std::size_t kBlockBytes = 32;  // two vectors per step
constexpr U16x8 kLaneIndex = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr U16x8 kEight = {8, 8, 8, 8, 8, 8, 8, 8};
constexpr U16x8 kBlockWords = {16, 16, 16, 16, 16, 16, 16, 16};

template <typename V>
V Load(const uint8_t* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

uint16_t LaneSum(U16x8 v) {
  uint16_t s = 0;
  for (int i = 0; i < 8; ++i) s = static_cast<uint16_t>(s + v[i]);
  return s;
}

uint32_t LaneSum(U32x4 v) {
  return v[0] + v[1] + v[2] + v[3];
}

// Sums the whole 32-byte blocks at the front of data; returns the bytes used.
std::size_t AddBlocks(const uint8_t* data, std::size_t n, FileSums& sums, uint16_t& index) {
  const std::size_t blocks = n / kBlockBytes;
  if (blocks == 0) return 0;
  U16x8 indexLo = kLaneIndex + static_cast<uint16_t>(index);
  U16x8 indexHi = indexLo + kEight;
  U16x8 wordLo{}, wordHi{}, xorLo{}, xorHi{};
  U32x4 wholeLo{}, wholeHi{};
  const uint8_t* p = data;
  for (std::size_t b = 0; b < blocks; ++b, p += kBlockBytes) {
    const U16x8 lo = Load<U16x8>(p);
    const U16x8 hi = Load<U16x8>(p + 16);
    wordLo += lo;
    wordHi += hi;
    xorLo += lo ^ indexLo;
    xorHi += hi ^ indexHi;
    indexLo += kBlockWords;
    indexHi += kBlockWords;
    wholeLo += Load<U32x4>(p);
    wholeHi += Load<U32x4>(p + 16);
  }
  sums.word = static_cast<uint16_t>(sums.word + LaneSum(wordLo + wordHi));
  sums.indexed = static_cast<uint16_t>(sums.indexed + LaneSum(xorLo + xorHi));
  sums.whole += LaneSum(wholeLo + wholeHi);
  index = static_cast<uint16_t>(index + blocks * (kBlockBytes / 2));
  return blocks * kBlockBytes;
}

// The bytes past the last whole block, with the zero padding of an odd last
// byte and of a short last 32-bit word.
void AddTail(const uint8_t* p, std::size_t n, FileSums& sums, uint16_t& index) {
  for (std::size_t i = 0; i < n; i += 2) {
    const uint16_t w = static_cast<uint16_t>(p[i] | (i + 1 < n ? p[i + 1] << 8 : 0));
    sums.word = static_cast<uint16_t>(sums.word + w);
    sums.indexed = static_cast<uint16_t>(sums.indexed + (w ^ index));
    ++index;
  }
  for (std::size_t i = 0; i < n; i += 4) {
    uint32_t d = 0;
    for (std::size_t j = 0; j < 4 && i + j < n; ++j) d |= uint32_t{p[i + j]} << (8 * j);
    sums.whole += d;
  }
}

}  // namespace

void SumAccumulator::Add(const uint8_t* data, std::size_t n) {
  std::size_t used = 0;
  if constexpr (std::endian::native == std::endian::little)
    used = AddBlocks(data, n, sums_, index_);
  AddTail(data + used, n - used, sums_, index_);
}

FileSums SumsOf(std::span<const uint8_t> bytes) {
  SumAccumulator acc;
  acc.Add(bytes.data(), bytes.size());
  return acc.sums();
}

int16_t ComputeFileSums(support::Runtime& rt, int16_t handle, int32_t length, FileSums& sums,
                        FileChunkObserver* observer, uint32_t readSize) {
  if (support::SeekTo(rt, handle, 0) != 0) return 1;
  std::array<uint8_t, kSumReadSize> buffer;
  readSize = std::clamp<uint32_t>(readSize & ~3u, 4, kSumReadSize);
  SumAccumulator acc;
  int32_t offset = 0;
  while (offset < length) {
    const uint32_t n = std::min(readSize, static_cast<uint32_t>(length - offset));
    if (support::ReadExact(rt, handle, buffer.data(), n) != 0) return 1;
    acc.Add(buffer.data(), n);
    if (observer) observer->Observe(offset, buffer.data(), n);
    offset += static_cast<int32_t>(n);
  }
  sums = acc.sums();
  return 0;
}

int16_t ComputeFileSums(support::Runtime& rt, int16_t handle, int32_t length, uint32_t& whole,
                        uint16_t& word, uint16_t& indexed) {
  FileSums sums;
  if (ComputeFileSums(rt, handle, length, sums, nullptr) != 0) return 1;
  whole = sums.whole;
  word = sums.word;
  indexed = sums.indexed;
  return 0;
}

int16_t CheckBufferSums(const tables::RestoreInfo& info, std::span<const uint8_t> buffer) {
  if (info.fileLength < 0 || buffer.size() < static_cast<std::size_t>(info.fileLength)) return 3;
  const FileSums sums = SumsOf(buffer.first(static_cast<std::size_t>(info.fileLength)));
  const FileSums recorded{info.wholeSum, info.wordSum, info.indexedSum};
  return sums == recorded ? 0 : 3;
}

}  // namespace ravex::analysis
