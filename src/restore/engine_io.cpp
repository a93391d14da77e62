/*
 * Holds the two steps every restore method shares. CopyBytes streams a stretch of the infected
 * file into the output through a fixed buffer, XOR-decoding it on the way when given a key.
 * ProveOutput dates the output and checks its sums against the record.
 */
#include "restore/engine_io.h"

#include <algorithm>
#include <array>

#include "analysis/file_sums.h"
#include "restore/engine.h"
#include "support/file_ops.h"

namespace ravex::restore {

int16_t CopyBytes(support::Runtime& rt, int16_t infected, int16_t output, int64_t length,
                  uint8_t key) {
  std::array<uint8_t, kCopyChunk> chunk{};
  while (length > 0) {
    // The last pass copies only what remains: a length of 5000 goes as 4096, then 904.
    const auto n = static_cast<uint32_t>(std::min<int64_t>(kCopyChunk, length));
    if (support::ReadExact(rt, infected, chunk.data(), n) != 0) return kInfectedFileFailed;
    // A key of 0 leaves the bytes as read, so the XOR loop is skipped.
    if (key != 0)
      for (uint32_t j = 0; j < n; ++j) chunk[j] ^= key;
    if (support::WriteExact(rt, output, chunk.data(), n) != 0) return kOutputFileFailed;
    length -= n;
  }
  return 0;
}

int16_t ProveOutput(support::Runtime& rt, const tables::RestoreInfo& info, int16_t output) {
  if (support::SetFileStamp(rt, output, info.stamp) != 0) return kOutputFileFailed;
  analysis::FileSums sums;
  if (analysis::ComputeFileSums(rt, output, info.fileLength, sums, nullptr) != 0)
    return kOutputFileFailed;
  // The record's three sums are compared as one FileSums, so any single difference gives
  // kSumsDiffer.
  const analysis::FileSums recorded{info.wholeSum, info.wordSum, info.indexedSum};
  return sums == recorded ? kRestored : kSumsDiffer;
}

}  // namespace ravex::restore
