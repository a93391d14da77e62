#include "digest.h"

namespace ravex::checker {

uint64_t DigestAdd(uint64_t digest, const uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    digest ^= data[i];
    digest *= kDigestPrime;
  }
  return digest;
}

}  // namespace ravex::checker
