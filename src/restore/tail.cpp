/*
 * Tail method: searches up to 4096 bytes behind the clean length for the head's bytes past its
 * first six, either plain or XORed with one key byte. From a match it copies into the output
 * behind byte six and then proves the output's sums.
 */
#include "restore/tail.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "restore/engine.h"
#include "restore/engine_io.h"
#include "restore/search.h"
#include "support/file_ops.h"

namespace ravex::restore {

namespace {

bool TailApplies(const tables::RestoreInfo& info) {
  if (info.blockCount < 1) return false;
  const tables::RestoreBlock& head = info.blocks[0];
  return head.fileOffset == 0 && head.lead == 0 && head.data != nullptr &&
         head.dataLength >= kHeadKeep + kShortestPattern;
}

struct TailMatch {
  int32_t at = -1;  // index in the window, -1 when not found
  uint8_t key = 0;
};

TailMatch FindHeadCopy(const uint8_t* window, int32_t d, const uint8_t* pattern, int32_t k) {
  // A match must end before the window's last byte: with d 4096 and k 10, i runs up to 4085. The
  // plain compare comes first because XorKey also returns 0 for equal bytes.
  for (int32_t i = 0; i < d - k; ++i) {
    if (std::memcmp(window + i, pattern, static_cast<std::size_t>(k)) == 0) return {i, 0};
    if (const uint8_t key = XorKey(window + i, pattern, k); key != 0) return {i, key};
  }
  return {};
}

}  // namespace

int16_t RestoreFromTail(support::Runtime& rt, const tables::RestoreInfo& info, int16_t infected,
                        int16_t output) {
  if (!TailApplies(info)) return kSumsDiffer;
  const int64_t f = info.fileLength;
  int32_t l = -1;
  if (support::GetFileLength(rt, infected, l) != 0 || l < 0) return kInfectedFileFailed;
  // Nothing can lie behind the clean length unless the infected file is longer.
  if (f < 0 || f >= l) return kSumsDiffer;
  if (support::SeekTo(rt, infected, static_cast<uint32_t>(f)) != 0) return kSumsDiffer;
  const auto d = static_cast<int32_t>(std::min<int64_t>(l - f, kTailWindow));
  std::array<uint8_t, kTailWindow> window{};
  if (support::ReadExact(rt, infected, window.data(), static_cast<uint32_t>(d)) != 0)
    return kInfectedFileFailed;
  const int32_t k = info.blocks[0].dataLength - kHeadKeep;
  if (k < kShortestPattern) return kSumsDiffer;
  const TailMatch match = FindHeadCopy(window.data(), d, info.blocks[0].data + kHeadKeep, k);
  if (match.at < 0) return kSumsDiffer;
  if (support::SeekTo(rt, output, kHeadKeep) != 0) return kOutputFileFailed;
  const int64_t from = f + match.at;
  if (support::SeekTo(rt, infected, static_cast<uint32_t>(from)) != 0) return kInfectedFileFailed;
  // At most the clean length less six bytes is copied, and fewer when the file ends sooner. For
  // example, f 1000, l 1500 and a match at 100 give from = 1100 and count = min(400, 994) = 400.
  const int64_t count = std::min<int64_t>(l - from, f - kHeadKeep);
  if (const int16_t r = CopyBytes(rt, infected, output, count, match.key); r != 0) return r;
  return ProveOutput(rt, info, output);
}

}  // namespace ravex::restore
