// The content digest of the snapshot: SHA-256 from OpenSSL's libcrypto, which
// uses the processor's SHA instructions where it has them.  A virus that
// knows the checker must not be able to change a file's bytes and keep its
// digest, so the digest is a cryptographic one, and not one of our own.
//
// The FNV-1a 64 of the first snapshot format stays only to read such a
// snapshot and to carry its digests over without a listing from scratch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ravex::checker {

using Digest = std::array<uint8_t, 32>;

// One digest in progress; Add any number of times, then Finish once.
class ContentDigest {
 public:
  ContentDigest();
  ~ContentDigest();
  ContentDigest(const ContentDigest&) = delete;
  ContentDigest& operator=(const ContentDigest&) = delete;

  void Add(const uint8_t* data, std::size_t size);
  Digest Finish();

 private:
  struct State;
  State* state_;
};

Digest DigestOf(const uint8_t* data, std::size_t size);

inline constexpr uint64_t kLegacyDigestStart = 0xCBF29CE484222325ull;
inline constexpr uint64_t kLegacyDigestPrime = 0x00000100000001B3ull;

// Continues an FNV-1a 64 over more bytes; start with kLegacyDigestStart.
uint64_t LegacyDigestAdd(uint64_t digest, const uint8_t* data, std::size_t size);

}  // namespace ravex::checker
