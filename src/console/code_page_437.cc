/*
 * Translates code page 437 bytes to Unicode, as single code points or as UTF-8. The tables are
 * computed at compile time, the UTF-8 one from the code point one, so both give the same glyph for
 * a byte. Whole strings are handled in alternation: a run of printable ASCII is copied unchanged,
 * then the one byte that ended it goes through the table.
 */
#include "console/code_page_437.h"

#include <array>
#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/character_sets.h"

namespace corvane {
namespace {

// 0x00 shows as a blank, as on the PC display.
constexpr std::array<char32_t, 128> kLowHalf = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
};

// The high half is the text character set's own.
constexpr std::array<char32_t, 256> MakeGlyphs() {
  std::array<char32_t, 256> glyphs{};
  for (std::size_t b = 0; b < 128; ++b) {
    glyphs[b] = kLowHalf[b];
    glyphs[b + 128] = kCp437HighHalf[b];
  }
  return glyphs;
}
constexpr std::array<char32_t, 256> kGlyphs = MakeGlyphs();

// Each byte owns a slot of four chars starting at byte * 4, which makes the lookup a
// multiplication; length tells how many of them count.
struct Utf8Glyphs {
  std::array<char, 4 * 256> bytes{};
  std::array<unsigned char, 256> length{};
};

// Byte 0x41 stays one byte, 0x15 (U+00A7) becomes C2 A7 and 0x03 (U+2665) becomes E2 99 A5. No
// four-byte form is needed, as the glyphs all lie below 0x10000.
constexpr Utf8Glyphs MakeUtf8Glyphs() {
  Utf8Glyphs table;
  for (int b = 0; b < 256; ++b) {
    char32_t c = kGlyphs[b];
    char* out = &table.bytes[b * 4];
    if (c < 0x80) {
      out[0] = static_cast<char>(c);
      table.length[b] = 1;
    } else if (c < 0x800) {
      out[0] = static_cast<char>(0xC0 | (c >> 6));
      out[1] = static_cast<char>(0x80 | (c & 0x3F));
      table.length[b] = 2;
    } else {
      out[0] = static_cast<char>(0xE0 | (c >> 12));
      out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (c & 0x3F));
      table.length[b] = 3;
    }
  }
  return table;
}

constexpr Utf8Glyphs kUtf8 = MakeUtf8Glyphs();

}  // namespace

char32_t Cp437ToUnicode(unsigned char byte) { return kGlyphs[byte]; }

std::string_view Cp437ToUtf8(unsigned char byte) {
  // The view points into the constant table, so it stays valid for the whole run of the program.
  return {&kUtf8.bytes[byte * 4], kUtf8.length[byte]};
}

namespace {

// Where the run of printable ASCII that starts at i ends: 16 bytes at a time with SSE2.
std::size_t PrintableRunEnd(std::string_view text, std::size_t i) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i del = _mm_set1_epi8(0x7F);
  // Only full groups of 16 are loaded, so nothing past the end of text is read; the byte-wise loop
  // below takes the remainder.
  for (; i + 16 <= text.size(); i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    // Signed: bytes of 0x80 and above are below the blank too.
    int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(v, space), _mm_cmpeq_epi8(v, del)));
    // Bit n of the mask stands for byte n of the group, so the lowest set bit is the first byte to
    // stop at: a mask of 0x0028 gives i + 3.
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
  }
#endif
  while (i < text.size() && text[i] >= 0x20 && text[i] < 0x7F) ++i;
  return i;
}

}  // namespace

// Line feeds are translated too: 0x0A comes out as U+25D9, not as a line end. A caller that wants
// lines adds the line feed after the call, as PlainLines::EndLine does.
void AppendCp437AsUtf8(std::string& out, std::string_view text) {
  // Printable ASCII is its own UTF-8: such runs go over whole.
  std::size_t i = 0;
  while (i < text.size()) {
    // The run is empty when text[i] itself is not printable ASCII; the append then adds nothing
    // and the table lookup below still moves on by one byte.
    std::size_t run = PrintableRunEnd(text, i);
    out.append(text.substr(i, run - i));
    // A run that reaches the end of text has no byte after it to look up.
    if (run < text.size()) out.append(Cp437ToUtf8(static_cast<unsigned char>(text[run++])));
    i = run;
  }
}

}  // namespace corvane
