// The content digest of the snapshot: BLAKE3-256, from its authors' own C
// implementation, which uses the processor's vector instructions.  A virus
// that knows the checker must not be able to change a file's bytes and keep
// its digest, so the digest is a cryptographic one, and not one of our own;
// BLAKE3 rather than SHA-256 because a full check of a large disk is bound
// by the digest, and BLAKE3 digests several times as many bytes per second
// on one core.
//
// The digests of the older snapshot formats (SHA-256 from libcrypto in the
// second, FNV-1a 64 in the first) stay only to read such a snapshot and to
// carry its entries over without a listing from scratch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ravex::checker {

using Digest = std::array<uint8_t, 32>;

// The numbers are those a snapshot records for each entry.
enum class DigestKind : uint8_t {
  kBlake3 = 0,
  kFnv1a64 = 1,  // the first format's; its 8 bytes little-endian, the rest 0
  kSha256 = 2,   // the second format's
};
inline constexpr DigestKind kCurrentDigest = DigestKind::kBlake3;

// How many of a Digest's bytes the kind fills.
constexpr std::size_t DigestSize(DigestKind kind) {
  return kind == DigestKind::kFnv1a64 ? 8 : 32;
}

// One digest in progress; Add any number of times, then Finish once.
class ContentDigest {
 public:
  explicit ContentDigest(DigestKind kind = kCurrentDigest);
  ~ContentDigest();
  ContentDigest(const ContentDigest&) = delete;
  ContentDigest& operator=(const ContentDigest&) = delete;

  void Add(const uint8_t* data, std::size_t size);
  Digest Finish();

 private:
  struct State;
  State* state_;
};

Digest DigestOf(const uint8_t* data, std::size_t size, DigestKind kind = kCurrentDigest);

// The Digest that carries a first-format FNV-1a 64.
Digest FnvDigest(uint64_t fnv);

}  // namespace ravex::checker
