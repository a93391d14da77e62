// Anchors: 10-byte samples by which the restoration engine finds a stretch
// of the clean file again in an infected copy.  A gap between the verbatim
// blocks is sampled every 5 bytes from its start; the first sample that is
// not uniform becomes the gap's anchor.  A gap of one repeated byte value has
// no anchor and stays uncovered.
//
// The sums pass reads the whole file anyway, so the GapScanner watches it go
// by and works out each gap's anchor from those bytes; FindAnchor then only
// reads the chosen sample back (or, for a gap without an anchor, the last
// sample) to make sure the file still holds what was seen, and samples the
// gap afresh only when it does not.  A long uniform run thus costs no extra
// reads, and the result is the one the sample-by-sample rule gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "analysis/file_sums.h"
#include "support/runtime.h"
#include "tables/restore_info.h"

namespace ravex::analysis {

inline constexpr int32_t kSampleSize = 10;
inline constexpr int32_t kSampleStep = 5;

// More than 5 of the 45 pairs of positions hold equal bytes.
bool IsUniformSample(const uint8_t* sample);

// Offset of the last sample the rule takes in the gap [s, e), e - s >= 10.
int32_t LastSampleOffset(int32_t s, int32_t e);

// What the sums pass saw of one gap.
struct GapPrediction {
  enum class State : uint8_t { kPending, kAnchor, kNoAnchor, kUnknown };
  int32_t start = 0;
  int32_t end = 0;
  int32_t next = 0;  // the next sample to look at while pending; the anchor after
  State state = State::kPending;
};

class GapScanner : public FileChunkObserver {
 public:
  static constexpr int kMaxGaps = tables::kMaxRestoreBlocks;

  // Gaps must be added in ascending order, before the file is fed; only gaps
  // longer than one sample are worth it.
  void AddGap(int32_t start, int32_t end);
  void Observe(int32_t offset, const uint8_t* data, std::size_t n) override;
  // The prediction for the gap [start, end), or null when it was not watched.
  const GapPrediction* Find(int32_t start, int32_t end) const;

 private:
  void Scan(GapPrediction& gap, int32_t offset, const uint8_t* data, std::size_t n);
  bool StraddlingSample(int32_t h, int32_t offset, const uint8_t* data,
                        std::array<uint8_t, kSampleSize>& sample) const;
  void KeepCarry(int32_t offset, const uint8_t* data, std::size_t n);

  std::array<GapPrediction, kMaxGaps> gaps_{};
  int count_ = 0;
  // The last bytes fed, for samples that straddle two pieces.
  static constexpr int32_t kCarrySize = 16;
  std::array<uint8_t, kCarrySize> carry_{};
  int32_t carryLength_ = 0;
  int32_t carryEnd_ = 0;  // file offset just past the carried bytes
};

// Covers the gap [s, e) of info's file: a verbatim block when it is 10 bytes
// or shorter, an anchor when a sample is not uniform, nothing otherwise.
// 0, or 1 on failure (message shown: 400, or that of the file operation).
int16_t FindAnchor(support::Runtime& rt, tables::RestoreInfo& info, int32_t s, int32_t e,
                   const GapPrediction* prediction);

}  // namespace ravex::analysis
