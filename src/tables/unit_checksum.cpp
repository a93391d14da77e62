// Every byte of a table passes the unit checksum twice in an update (read and
// written again), so it is summed sixteen bytes at a time where it can be.
#include "tables/table_format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ravex::tables {

void UnitChecksum::Add(const uint8_t* bytes, uint32_t n) {
  // A byte XOR a 16-bit position is the position's high byte plus the byte
  // XOR the position's low byte: the low parts are summed as bytes, the high
  // parts counted.  Sums are taken modulo 2^32 and cut to 16 bits at the end.
  uint32_t s = sum;
  uint32_t p = position;
  uint32_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i steps = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i sixteen = _mm_set1_epi8(16);
    const __m128i zero = _mm_setzero_si128();
    __m128i low = _mm_add_epi8(_mm_set1_epi8(static_cast<char>(p & 0xFF)), steps);
    __m128i acc = zero;
    for (; i + 16 <= n; i += 16, p += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_xor_si128(x, low), zero));
      low = _mm_add_epi8(low, sixteen);
      // Positions past the next multiple of 256 carry one more into the high byte.
      const uint32_t lowByte = p & 0xFF;
      s += 16 * (p & 0xFF00) + (lowByte > 240 ? (lowByte - 240) << 8 : 0);
    }
    s += static_cast<uint32_t>(_mm_cvtsi128_si32(acc)) +
         static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(acc, 8)));
  }
#endif
  for (; i < n; ++i, ++p) s += (bytes[i] ^ p) & 0xFFFF;
  sum = static_cast<uint16_t>(s);
  position = static_cast<uint16_t>(p);
}

}  // namespace ravex::tables
