// Little-endian fields in place, in a buffer the caller has sized, assembled
// one byte at a time so that no layout of the host ever leaks into a file or
// a disk image.  The lowest layer holds them so that the image backend and
// every file format above it share one copy.
#pragma once

#include <cstdint>

namespace ravex::platform {

inline uint16_t GetU16(const uint8_t* in) {
  return static_cast<uint16_t>(in[0] | (in[1] << 8));
}
inline uint32_t GetU32(const uint8_t* in) {
  return GetU16(in) | (uint32_t{GetU16(in + 2)} << 16);
}
inline void PutU16(uint8_t* out, uint16_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v));
  PutU16(out + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace ravex::platform
