#include "restore/search.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/file_ops.h"

namespace ravex::restore {

namespace {

// Position of the pattern in [data, data + n), or -1.
int64_t FindIn(const uint8_t* data, std::size_t n, const uint8_t* pattern, std::size_t m) {
  const uint8_t* end = data + n;
  const uint8_t* hit = std::search(data, end, pattern, pattern + m);
  return hit == end ? -1 : hit - data;
}

}  // namespace

int32_t SearchInFile(support::Runtime& rt, int16_t handle, int32_t limit, const uint8_t* pattern,
                     int32_t m, int32_t start) {
  if (pattern == nullptr || m <= 0 || start < 0) return kNotFound;
  if (int64_t{start} + m > limit) return kNotFound;
  if (support::SeekTo(rt, handle, static_cast<uint32_t>(start)) != 0) return kSearchFailed;
  // The window holds the last m - 1 bytes of the previous chunk in front of
  // the new one, so a match that runs across a chunk boundary is seen whole
  // without seeking back.
  const auto keep = static_cast<std::size_t>(m - 1);
  std::vector<uint8_t> window(keep + kSearchChunk);
  std::size_t held = 0;      // bytes of the window in use
  int64_t windowAt = start;  // file offset of window[0]
  int64_t next = start;      // file offset of the next byte to read
  while (next < limit) {
    const auto n = static_cast<uint32_t>(std::min<int64_t>(kSearchChunk, limit - next));
    if (support::ReadExact(rt, handle, window.data() + held, n) != 0) return kSearchFailed;
    held += n;
    next += n;
    const int64_t at = FindIn(window.data(), held, pattern, static_cast<std::size_t>(m));
    if (at >= 0) return static_cast<int32_t>(windowAt + at);
    const std::size_t carried = std::min(keep, held);
    std::memmove(window.data(), window.data() + held - carried, carried);
    windowAt += static_cast<int64_t>(held - carried);
    held = carried;
  }
  return kNotFound;
}

int32_t SearchInBuffer(const uint8_t* buffer, int32_t length, const uint8_t* pattern, int32_t k) {
  if (buffer == nullptr || pattern == nullptr || k <= 0 || length <= k) return 0;
  // j + k < length: the byte just past the last possible match stays out.
  const int64_t at =
      FindIn(buffer, static_cast<std::size_t>(length - 1), pattern, static_cast<std::size_t>(k));
  return at < 0 ? 0 : static_cast<int32_t>(at);
}

uint8_t XorKey(const uint8_t* a, const uint8_t* b, int32_t k) {
  if (k <= 0) return 0;
  const auto key = static_cast<uint8_t>(a[0] ^ b[0]);
  for (int32_t j = 1; j < k; ++j)
    if (static_cast<uint8_t>(a[j] ^ b[j]) != key) return 0;
  return key;
}

}  // namespace ravex::restore
