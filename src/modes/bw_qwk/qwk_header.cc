/*
 * Builds a QWK header by filling the whole block with blanks and then writing each field over
 * them, so short values need no padding of their own. Numbers and names are cut to the field's
 * width, and nothing is kept between calls.
 */
#include "modes/bw_qwk/qwk_header.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "modes/bw_qwk/dates.h"

namespace corvane {

namespace {

// The header starts blank, so a field takes only its text's bytes (cut to width).
inline void PutText(std::uint8_t* out, std::size_t width, std::string_view text) {
  std::memcpy(out, text.data(), std::min(width, text.size()));
}

// Digits start at the field's left edge. The buffer has room for the 20 digits of the largest
// 64-bit value, so the conversion cannot run out of space.
inline void PutNumber(std::uint8_t* out, std::size_t width, std::uint64_t value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  PutText(out, width, std::string_view(digits, end - digits));
}

// The text of a Blue Wave name field (36 or 72 bytes, NUL-ended unless full) cut to the
// QWK field's 25 characters, blanks after it: the header's three name fields.
inline void PutName(std::uint8_t* out, const std::uint8_t* field) {
  // All 25 source bytes are loaded even when a NUL comes early, so each source field must be at
  // least that wide.
  static_assert(qwk::kNameWidth == 25 && fti::kFromNameWidth >= 25 && fti::kToNameWidth >= 25);
#if defined(__SSE2__)
  // Bytes 0-15 and 9-24, each kept up to the first NUL and blank from there.
  const __m128i zero = _mm_setzero_si128();
  __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field));
  __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + 9));
  // Bit n stands for a NUL at byte n; the shift by 9 lines the second load up with the first. Bit
  // 25 is set in any case, so a field without a NUL gets length 25. For "Bob" the lowest set bit
  // is 3, so bytes 0-2 stay and the rest turn blank.
  const unsigned nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero))) |
                        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, zero))) << 9 |
                        1u << qwk::kNameWidth;
  const __m128i length = _mm_set1_epi8(static_cast<char>(std::countr_zero(nuls)));
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i keep_low =
      _mm_cmplt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), length);
  const __m128i keep_high = _mm_cmplt_epi8(
      _mm_setr_epi8(9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24), length);
  low = _mm_or_si128(_mm_and_si128(keep_low, low), _mm_andnot_si128(keep_low, blank));
  high = _mm_or_si128(_mm_and_si128(keep_high, high), _mm_andnot_si128(keep_high, blank));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), low);
  // Bytes 9-15 are written twice with the same values, and the store ends exactly at byte 24,
  // inside the field.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 9), high);
#else
  PutText(out, qwk::kNameWidth, FieldText(field, qwk::kNameWidth));
#endif
}

}  // namespace

void BuildQwkHeader(const FtiRecord& record, std::size_t output_length,
                    std::int32_t conference_number, std::int32_t message_counter,
                    std::uint8_t* out) {
  const std::uint8_t* r = record.data();
  std::memset(out, ' ', kQwkBlockSize);
  if (GetWord(r + fti::kFlags) & fti::kPrivateFlag) out[qwk::kStatus] = '*';
  PutNumber(out + qwk::kNumber, qwk::kNumberWidth, GetWord(r + fti::kMessageNumber));
  PutQwkDateTime(DateText(r + fti::kDate, fti::kDateWidth), out + qwk::kDate, out + qwk::kTime);
  PutName(out + qwk::kTo, r + fti::kToName);
  PutName(out + qwk::kFrom, r + fti::kFromName);
  PutName(out + qwk::kSubject, r + fti::kSubject);
  // The count includes the header's own block: 256 bytes of text give 3.
  PutNumber(out + qwk::kBlocks, qwk::kBlocksWidth, output_length / kQwkBlockSize + 1);
  PutNumber(out + qwk::kReference, qwk::kReferenceWidth, GetWord(r + fti::kReplyTo));
  out[qwk::kActive] = kQwkActive;
  // Only the low 16 bits fit: 65537 would be stored as 1.
  PutWord(out + qwk::kConference, static_cast<std::uint16_t>(conference_number));
  PutWord(out + qwk::kLogicalNumber, static_cast<std::uint16_t>(message_counter));
  // Needed because the fill above left a blank here.
  out[qwk::kNetTag] = 0x00;
}

}  // namespace corvane
