// The content digest of the snapshot: FNV-1a over 64 bits.  It only has to
// notice a change of a file between two runs, not withstand an adversary who
// knows it, so a fast and fully specified digest is enough.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ravex::checker {

inline constexpr uint64_t kDigestStart = 0xCBF29CE484222325ull;
inline constexpr uint64_t kDigestPrime = 0x00000100000001B3ull;

// Continues a digest over more bytes; start with kDigestStart.
uint64_t DigestAdd(uint64_t digest, const uint8_t* data, std::size_t size);

}  // namespace ravex::checker
