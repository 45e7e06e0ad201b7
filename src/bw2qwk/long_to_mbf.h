// Block numbers of the QWK index files are Microsoft Binary Format single-precision numbers.
#pragma once

#include <array>
#include <cstdint>

namespace corvane {

using MbfSingle = std::array<std::uint8_t, 4>;

// The MBF form of n: byte 3 the exponent (152 for 2^23..2^24-1), bytes 0-2 the mantissa
// without its hidden bit, the sign in bit 7 of byte 2. 1 gives 00 00 00 81, 65535 gives
// 00 FF 7F 90. Magnitudes above 2^24 lose their low bits (dropped, not rounded).
MbfSingle LongToMbf(std::int32_t n);

}  // namespace corvane
