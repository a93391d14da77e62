#include "analysis/anchor.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "analysis/blocks.h"
#include "platform/heap.h"
#include "support/file_ops.h"
#include "ui/resource_ids.h"

namespace ravex::analysis {

namespace {

// A gap is sampled afresh from the file through a buffer of this size.
constexpr uint32_t kWindowSize = 8192;

using U8x16 = uint8_t __attribute__((vector_size(16)));
using U64x2 = uint64_t __attribute__((vector_size(16)));

template <typename V>
V Load(const uint8_t* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Index of the first byte in a word that differs from the pattern.
std::size_t FirstDifferentByte(uint64_t x) {
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<std::size_t>(std::countr_zero(x) / 8);
  else
    return static_cast<std::size_t>(std::countl_zero(x) / 8);
}

// Whether 64 bytes all equal the pattern.
bool AllEqual64(const uint8_t* p, U8x16 pattern) {
  const U8x16 x = (Load<U8x16>(p) ^ pattern) | (Load<U8x16>(p + 16) ^ pattern) |
                  (Load<U8x16>(p + 32) ^ pattern) | (Load<U8x16>(p + 48) ^ pattern);
  U64x2 y;
  std::memcpy(&y, &x, sizeof y);
  return (y[0] | y[1]) == 0;
}

// How many leading bytes of p (at most avail) equal p[0].  Long runs of one
// value are common in executables (zero-filled data, padding), and the sums
// pass must not slow down on them, so they are crossed 64 bytes at a time.
std::size_t RunLength(const uint8_t* p, std::size_t avail) {
  U8x16 vectorPattern;
  std::memset(&vectorPattern, p[0], sizeof vectorPattern);
  std::size_t i = 0;
  while (i + 64 <= avail && AllEqual64(p + i, vectorPattern)) i += 64;
  const uint64_t pattern = 0x0101010101010101ull * p[0];
  for (; i + 8 <= avail; i += 8) {
    const uint64_t x = Load<uint64_t>(p + i) ^ pattern;
    if (x != 0) return i + FirstDifferentByte(x);
  }
  for (; i < avail; ++i)
    if (p[i] != p[0]) return i;
  return avail;
}

// The samples at h, h + 5, ... that lie wholly inside the bytes [base, limit)
// of the file, held at data.  True with h at the first sample that is not
// uniform; false with h at the first sample that does not fit.  A sample
// inside a run of one value is uniform, so runs are skipped whole.
bool ScanSamples(const uint8_t* data, int64_t base, int64_t limit, int64_t& h) {
  while (h + kSampleSize <= limit) {
    const uint8_t* p = data + (h - base);
    const auto run = static_cast<int64_t>(RunLength(p, static_cast<std::size_t>(limit - h)));
    if (run >= kSampleSize) {
      h += kSampleStep * ((run - kSampleSize) / kSampleStep + 1);
      continue;
    }
    if (!IsUniformSample(p)) return true;
    h += kSampleStep;
  }
  return false;
}

int16_t ReadSample(support::Runtime& rt, int16_t handle, int64_t h, uint8_t* sample) {
  if (support::SeekTo(rt, handle, static_cast<uint32_t>(h)) != 0) return 1;
  return support::ReadExact(rt, handle, sample, kSampleSize);
}

// The rule one sample at a time, from h on.
int16_t SampleOneByOne(support::Runtime& rt, int16_t handle, int64_t h, int64_t e, uint8_t* sample,
                       int64_t& anchorAt) {
  for (; h + kSampleSize <= e; h += kSampleStep) {
    if (ReadSample(rt, handle, h, sample) != 0) return 1;
    if (!IsUniformSample(sample)) {
      anchorAt = h;
      return 0;
    }
  }
  return 0;
}

// The rule itself, read from the file a window at a time.  Once the file
// gives fewer bytes than a window asked for (it has shrunk, or a read
// failed), the rest goes one sample at a time, so that the gap fails or
// succeeds just where the rule does, and a bad spot is met only once.
int16_t SampleGap(support::Runtime& rt, int16_t handle, int64_t s, int64_t e, uint8_t* sample,
                  int64_t& anchorAt) {
  std::array<uint8_t, kWindowSize> window;
  int64_t h = s;
  while (h + kSampleSize <= e) {
    const auto want = static_cast<uint32_t>(std::min<int64_t>(e - h, kWindowSize));
    if (support::SeekTo(rt, handle, static_cast<uint32_t>(h)) != 0) return 1;
    uint32_t got = 0;
    if (rt.dos().Read(handle, window.data(), want, got) != 0) got = 0;
    got = std::min(got, want);
    const int64_t base = h;
    if (ScanSamples(window.data(), base, base + got, h)) {
      std::memcpy(sample, window.data() + (h - base), kSampleSize);
      anchorAt = h;
      return 0;
    }
    if (got < want) return SampleOneByOne(rt, handle, h, e, sample, anchorAt);
  }
  return 0;
}

// Where the gap's anchor lies (-1: none), with its bytes in sample.
int16_t LocateAnchor(support::Runtime& rt, int16_t handle, int64_t s, int64_t e,
                     const GapPrediction* prediction, uint8_t* sample, int64_t& anchorAt) {
  anchorAt = -1;
  using State = GapPrediction::State;
  if (prediction && prediction->state == State::kAnchor) {
    if (ReadSample(rt, handle, prediction->next, sample) != 0) return 1;
    if (!IsUniformSample(sample)) {
      anchorAt = prediction->next;
      return 0;
    }
  } else if (prediction && prediction->state == State::kNoAnchor) {
    if (ReadSample(rt, handle, LastSampleOffset(static_cast<int32_t>(s), static_cast<int32_t>(e)),
                   sample) != 0)
      return 1;
    if (IsUniformSample(sample)) return 0;
  }
  // Nothing was seen of this gap, or the file no longer holds what was seen.
  return SampleGap(rt, handle, s, e, sample, anchorAt);
}

}  // namespace

bool IsUniformSample(const uint8_t* sample) {
  int equal = 0;
  for (int a = 0; a < kSampleSize - 1; ++a)
    for (int b = a + 1; b < kSampleSize; ++b)
      if (sample[a] == sample[b] && ++equal > 5) return true;
  return false;
}

int32_t LastSampleOffset(int32_t s, int32_t e) {
  return s + kSampleStep * ((e - s - kSampleSize) / kSampleStep);
}

void GapScanner::AddGap(int32_t start, int32_t end) {
  if (count_ >= kMaxGaps) return;
  gaps_[count_++] = GapPrediction{start, end, start, GapPrediction::State::kPending};
}

const GapPrediction* GapScanner::Find(int32_t start, int32_t end) const {
  for (int i = 0; i < count_; ++i)
    if (gaps_[i].start == start && gaps_[i].end == end) return &gaps_[i];
  return nullptr;
}

void GapScanner::Observe(int32_t offset, const uint8_t* data, std::size_t n) {
  // Pieces that do not follow one another leave nothing to join across.
  if (offset != carryEnd_) carryLength_ = 0;
  for (int i = 0; i < count_; ++i)
    if (gaps_[i].state == GapPrediction::State::kPending) Scan(gaps_[i], offset, data, n);
  KeepCarry(offset, data, n);
}

void GapScanner::Scan(GapPrediction& gap, int32_t offset, const uint8_t* data, std::size_t n) {
  using State = GapPrediction::State;
  const int64_t pieceEnd = int64_t{offset} + static_cast<int64_t>(n);
  int64_t h = gap.next;
  while (h < offset && h + kSampleSize <= std::min<int64_t>(gap.end, pieceEnd)) {
    std::array<uint8_t, kSampleSize> sample;
    if (!StraddlingSample(static_cast<int32_t>(h), offset, data, sample)) {
      gap.state = State::kUnknown;
      return;
    }
    if (!IsUniformSample(sample.data())) {
      gap.next = static_cast<int32_t>(h);
      gap.state = State::kAnchor;
      return;
    }
    h += kSampleStep;
  }
  if (h >= offset && ScanSamples(data, offset, std::min<int64_t>(gap.end, pieceEnd), h)) {
    gap.next = static_cast<int32_t>(h);
    gap.state = State::kAnchor;
    return;
  }
  gap.next = static_cast<int32_t>(h);
  if (h + kSampleSize > gap.end) gap.state = State::kNoAnchor;
}

bool GapScanner::StraddlingSample(int32_t h, int32_t offset, const uint8_t* data,
                                  std::array<uint8_t, kSampleSize>& sample) const {
  const int32_t carried = offset - h;
  if (carried > carryLength_ || carried > kSampleSize) return false;
  std::memcpy(sample.data(), carry_.data() + (carryLength_ - carried), carried);
  std::memcpy(sample.data() + carried, data, kSampleSize - carried);
  return true;
}

void GapScanner::KeepCarry(int32_t offset, const uint8_t* data, std::size_t n) {
  const auto size = static_cast<std::size_t>(kCarrySize);
  if (n >= size) {
    std::memcpy(carry_.data(), data + (n - size), size);
    carryLength_ = kCarrySize;
  } else {
    const std::size_t keep = std::min(static_cast<std::size_t>(carryLength_), size - n);
    std::memmove(carry_.data(), carry_.data() + (carryLength_ - keep), keep);
    std::memcpy(carry_.data() + keep, data, n);
    carryLength_ = static_cast<int32_t>(keep + n);
  }
  carryEnd_ = static_cast<int32_t>(int64_t{offset} + static_cast<int64_t>(n));
}

int16_t FindAnchor(support::Runtime& rt, tables::RestoreInfo& info, int32_t s, int32_t e,
                   const GapPrediction* prediction) {
  if (int64_t{e} - s <= kSampleSize) {
    tables::RestoreBlock* block = AppendBlock(info);
    if (!block) {
      rt.ShowMessage(ui::kMsgFltBlkError);
      return 1;
    }
    block->fileOffset = s;
    block->dataLength = block->span = e - s;
    return 0;
  }
  platform::HeapBlock sample(rt.heap(), kSampleSize);
  if (!sample) {
    rt.ShowMessage(support::kMsgNoMemory);
    return 1;
  }
  int64_t anchorAt = -1;
  if (LocateAnchor(rt, info.handle, s, e, prediction, sample.As<uint8_t>(), anchorAt) != 0)
    return 1;
  if (anchorAt < 0) return 0;  // a gap of one repeated pattern stays uncovered
  tables::RestoreBlock* block = AppendBlock(info);
  if (!block) {
    sample.Reset();  // before the message, which may take memory
    rt.ShowMessage(ui::kMsgFltBlkError);
    return 1;
  }
  block->data = sample.Take<uint8_t>();
  block->dataLength = kSampleSize;
  block->fileOffset = static_cast<int32_t>(anchorAt);
  block->lead = static_cast<int32_t>(anchorAt - s);
  block->span = e - s;
  return 0;
}

}  // namespace ravex::analysis
