/*
 * Shifts an integer's magnitude until its top bit is bit 23, counts the shifts in the exponent,
 * then packs both with the sign into four bytes.
 */
#include "bw2qwk/long_to_mbf.h"

namespace corvane {

MbfSingle LongToMbf(std::int32_t n) {
  // Zero has no top bit to move up, so the first loop below would never end.
  if (n == 0) return {0, 0, 0, 0};
  bool negative = n < 0;
  // The magnitude in 64 bits, so -2^31 has one too.
  std::uint64_t m = negative ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
  int exponent = 152;
  while (m < (1u << 23)) {
    m <<= 1;
    --exponent;
  }
  while (m >= (1u << 24)) {
    m >>= 1;
    ++exponent;
  }
  return {static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(m >> 8),
          static_cast<std::uint8_t>(((m >> 16) & 0x7F) | (negative ? 0x80 : 0)),
          static_cast<std::uint8_t>(exponent)};
}

}  // namespace corvane
