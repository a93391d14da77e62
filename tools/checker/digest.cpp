#include "digest.h"

#include <openssl/evp.h>

#include <cstdlib>

namespace ravex::checker {

namespace {

// Fetched once: an implicit fetch on every file would cost more than
// digesting a small one.
const EVP_MD* Sha256() {
  static EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

// libcrypto fails here only when it is broken or out of memory; a checker
// that cannot digest must not pretend that it did.
void Require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

struct ContentDigest::State {
  EVP_MD_CTX* ctx = nullptr;
};

ContentDigest::ContentDigest() : state_(new State) {
  state_->ctx = EVP_MD_CTX_new();
  Require(state_->ctx != nullptr && Sha256() != nullptr &&
          EVP_DigestInit_ex2(state_->ctx, Sha256(), nullptr) == 1);
}

ContentDigest::~ContentDigest() {
  EVP_MD_CTX_free(state_->ctx);
  delete state_;
}

void ContentDigest::Add(const uint8_t* data, std::size_t size) {
  if (size > 0) Require(EVP_DigestUpdate(state_->ctx, data, size) == 1);
}

Digest ContentDigest::Finish() {
  Digest d{};
  unsigned int length = 0;
  Require(EVP_DigestFinal_ex(state_->ctx, d.data(), &length) == 1 && length == d.size());
  return d;
}

Digest DigestOf(const uint8_t* data, std::size_t size) {
  ContentDigest d;
  d.Add(data, size);
  return d.Finish();
}

uint64_t LegacyDigestAdd(uint64_t digest, const uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    digest ^= data[i];
    digest *= kLegacyDigestPrime;
  }
  return digest;
}

}  // namespace ravex::checker
