/*
 * Converts text between UTF-8 and code page 437 and tells whether bytes are well-formed UTF-8. The
 * scans share one pattern: AsciiRunEnd skips the plain run, the byte it stops at is handled as a
 * sequence or a single byte, and the scan resumes behind it. Utf8SequenceLength decides what is
 * well formed, and DecodeUtf8 relies on that check having been made.
 */
#include "formats/character_sets.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {
namespace {

constexpr std::uint8_t Byte(std::string_view text, std::size_t i) {
  return static_cast<std::uint8_t>(text[i]);
}

constexpr bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

struct Cp437Entry {
  char32_t code_point;
  std::uint8_t byte;
};

// Sorted by code point because Cp437ByteOf searches it by halving; each entry carries its byte,
// since sorting loses the index it came from.
constexpr std::array<Cp437Entry, 128> MakeReverseTable() {
  std::array<Cp437Entry, 128> table{};
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = {kCp437HighHalf[i], static_cast<std::uint8_t>(0x80 + i)};
  std::sort(table.begin(), table.end(),
            [](const Cp437Entry& a, const Cp437Entry& b) { return a.code_point < b.code_point; });
  return table;
}
constexpr std::array<Cp437Entry, 128> kReverse = MakeReverseTable();

// Where the run of ASCII bytes from i ends: 16 or eight bytes at a time, since most text is
// ASCII.
std::size_t AsciiRunEnd(std::string_view text, std::size_t i) {
#if defined(__SSE2__)
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    // The mask holds the top bit of each byte, the first byte in bit 0, so its trailing zeros
    // count the ASCII bytes in front: mask 0x0008 gives i + 3.
    if (const int mask = _mm_movemask_epi8(v); mask != 0)
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
  }
#endif
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    // This tells only that one of the eight bytes is not ASCII; the byte loop below finds which,
    // so the machine's byte order does not matter.
    if (w & 0x8080808080808080ull) break;
  }
  while (i < text.size() && Byte(text, i) < 0x80) ++i;
  return i;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const std::uint8_t lead = Byte(text, 0);
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
  // 0xC0 and 0xC1 could start only overlong forms, so they fall through to the refusal.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  // Must come before the reads below, which index up to length - 1.
  if (text.size() < length) return 0;
  if (Byte(text, 1) < low || Byte(text, 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (!IsContinuation(Byte(text, i))) return 0;
  return length;
}

char32_t DecodeUtf8(std::string_view sequence) {
  const std::uint8_t lead = Byte(sequence, 0);
  if (sequence.size() == 1) return lead;
  // The shift leaves the lead's payload bits: for three bytes 0x7F >> 3 is 0x0F, so E2 82 AC gives
  // 0x2, then 0x82, then 0x20AC.
  char32_t c = lead & (0x7F >> sequence.size());
  for (std::size_t i = 1; i < sequence.size(); ++i) c = c << 6 | (Byte(sequence, i) & 0x3F);
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

// 0 not valid, 1 valid ASCII only, 2 valid with a multi-byte sequence.
int Utf8Kind(std::string_view text) {
  int kind = 1;
  for (std::size_t i = AsciiRunEnd(text, 0); i < text.size(); i = AsciiRunEnd(text, i)) {
    std::size_t length = Utf8SequenceLength(text.substr(i));
    if (length == 0) return 0;
    kind = 2;
    i += length;
  }
  return kind;
}

}  // namespace

bool IsValidUtf8(std::string_view text) { return Utf8Kind(text) != 0; }

bool LooksLikeUtf8(std::string_view text) { return Utf8Kind(text) == 2; }

std::optional<std::uint8_t> Cp437ByteOf(char32_t code_point) {
  if (code_point < 0x80) return static_cast<std::uint8_t>(code_point);
  auto it = std::lower_bound(
      kReverse.begin(), kReverse.end(), code_point,
      [](const Cp437Entry& e, char32_t c) { return e.code_point < c; });
  if (it == kReverse.end() || it->code_point != code_point) return std::nullopt;
  return it->byte;
}

void AppendUtf8AsCp437(std::string& out, std::string_view utf8, Cp437Losses* losses) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t run = AsciiRunEnd(utf8, i);
    out.append(utf8.substr(i, run - i));
    if (run == utf8.size()) break;
    std::string_view rest = utf8.substr(run);
    std::size_t length = Utf8SequenceLength(rest);
    if (length == 0) {
      // Only this one byte is consumed, so a good sequence right behind a broken one is still
      // converted.
      out += rest[0];
      if (losses) losses->invalid += rest[0];
      i = run + 1;
      continue;
    }
    std::string_view sequence = rest.substr(0, length);
    if (std::optional<std::uint8_t> byte = Cp437ByteOf(DecodeUtf8(sequence))) {
      out += static_cast<char>(*byte);
    } else {
      out += '?';
      // Both sides are well-formed UTF-8, so a match cannot begin in the middle of another
      // character.
      if (losses && losses->missing.find(sequence) == std::string::npos)
        losses->missing.append(sequence);
    }
    i = run + length;
  }
}

void AppendCp437AsUtf8Text(std::string& out, std::string_view cp437) {
  std::size_t i = 0;
  while (i < cp437.size()) {
    std::size_t run = AsciiRunEnd(cp437, i);
    out.append(cp437.substr(i, run - i));
    if (run == cp437.size()) break;
    // The run stopped at a byte of 0x80 or more, so the index lies within 0 to 127: byte 0x82
    // takes entry 2, U+00E9.
    AppendUtf8(out, kCp437HighHalf[Byte(cp437, run) - 0x80]);
    i = run + 1;
  }
}

}  // namespace corvane
