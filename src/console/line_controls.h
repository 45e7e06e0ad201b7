// The four bytes that steer console text instead of showing: CR, LF, BS and BEL.
#pragma once

#include <bit>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {

inline bool IsLineControl(char c) { return c == '\r' || c == '\n' || c == '\a' || c == '\b'; }

// How many bytes from the start of text are no line control. The controls all lie below
// 0x0E, which SSE2 finds 16 bytes at a time; the byte-wise test then decides.
inline std::size_t LineControlFreeRun(std::string_view text) {
  std::size_t run = 0;
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(0x0D);
  while (run + 16 <= text.size()) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + run));
    int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, limit), v));
    if (mask == 0) {
      run += 16;
      continue;
    }
    run += static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    if (IsLineControl(text[run])) return run;
    ++run;
  }
#endif
  while (run < text.size() && !IsLineControl(text[run])) ++run;
  return run;
}

}  // namespace corvane
