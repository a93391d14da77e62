/*
 * Computes a file's content digest with one of three kinds chosen when the object is made: BLAKE3,
 * SHA-256 through OpenSSL's EVP interface, or FNV-1a 64. A State allocated in the constructor
 * holds the context of each kind, and Add and Finish switch on the kind to use just one of them.
 * Any libcrypto failure aborts the process, and DigestOf is the one-shot form.
 */
#include "checker/digest.h"

#include <blake3.h>
#include <openssl/evp.h>

#include <cstdlib>

namespace ravex::checker {

namespace {

constexpr uint64_t kFnvStart = 0xCBF29CE484222325ull;
constexpr uint64_t kFnvPrime = 0x00000100000001B3ull;

// Fetched once: an implicit fetch on every file would cost more than
// digesting a small one.
const EVP_MD* Sha256() {
  // A static local is initialised once even when several threads digest at the same time, and the
  // fetched algorithm is never freed.
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

// libcrypto fails here only when it is broken or out of memory; a checker
// that cannot digest must not pretend that it did.
void Require(bool ok) {
  if (!ok) std::abort();
}

// FNV-1a order: each byte is XORed in before the multiply, and the unsigned product wraps modulo
// 2^64.
uint64_t FnvAdd(uint64_t digest, const uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    digest ^= data[i];
    digest *= kFnvPrime;
  }
  return digest;
}

}  // namespace

struct ContentDigest::State {
  DigestKind kind;
  blake3_hasher blake3;
  EVP_MD_CTX* sha256 = nullptr;
  uint64_t fnv = kFnvStart;
};

ContentDigest::ContentDigest(DigestKind kind) : state_(new State{kind}) {
  switch (kind) {
    case DigestKind::kBlake3:
      blake3_hasher_init(&state_->blake3);
      break;
    case DigestKind::kSha256:
      state_->sha256 = EVP_MD_CTX_new();
      Require(state_->sha256 != nullptr && Sha256() != nullptr &&
              EVP_DigestInit_ex2(state_->sha256, Sha256(), nullptr) == 1);
      break;
    case DigestKind::kFnv1a64:
      break;
  }
}

ContentDigest::~ContentDigest() {
  // sha256 stays null for the other kinds, and EVP_MD_CTX_free does nothing when given null.
  EVP_MD_CTX_free(state_->sha256);
  delete state_;
}

void ContentDigest::Add(const uint8_t* data, std::size_t size) {
  // An empty piece changes no digest, so no library is called with it.
  if (size == 0) return;
  switch (state_->kind) {
    case DigestKind::kBlake3:
      blake3_hasher_update(&state_->blake3, data, size);
      break;
    case DigestKind::kSha256:
      Require(EVP_DigestUpdate(state_->sha256, data, size) == 1);
      break;
    case DigestKind::kFnv1a64:
      state_->fnv = FnvAdd(state_->fnv, data, size);
      break;
  }
}

Digest ContentDigest::Finish() {
  Digest d{};
  switch (state_->kind) {
    case DigestKind::kBlake3:
      blake3_hasher_finalize(&state_->blake3, d.data(), d.size());
      break;
    case DigestKind::kSha256: {
      unsigned int length = 0;
      // SHA-256 must fill all 32 bytes; a shorter result aborts.
      Require(EVP_DigestFinal_ex(state_->sha256, d.data(), &length) == 1 && length == d.size());
      break;
    }
    case DigestKind::kFnv1a64:
      d = FnvDigest(state_->fnv);
      break;
  }
  return d;
}

Digest DigestOf(const uint8_t* data, std::size_t size, DigestKind kind) {
  ContentDigest d(kind);
  d.Add(data, size);
  return d.Finish();
}

Digest FnvDigest(uint64_t fnv) {
  Digest d{};
  // Little-endian: 0x0102 gives d[0] = 0x02 and d[1] = 0x01, with the remaining 30 bytes left at
  // 0.
  for (std::size_t i = 0; i < 8; ++i) d[i] = static_cast<uint8_t>(fnv >> (8 * i));
  return d;
}

}  // namespace ravex::checker
