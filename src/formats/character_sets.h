// The character sets of packet texts. QWK text is code page 437 by convention; a Blue Wave
// text says UTF-8 only through a CHRS kludge, or is simply valid UTF-8. Control bytes stay
// themselves both ways: a 0x01 or a CR is markup of the text, not a picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The code points of the bytes 0x80 to 0xFF of code page 437 (0xFF is the no-break space).
inline constexpr std::array<char32_t, 128> kCp437HighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The length (1 to 4) of the well-formed UTF-8 sequence that starts text, or 0 when the
// bytes there start none: a lone continuation byte, an overlong form, a surrogate, a code
// point above U+10FFFF, a sequence cut by the end of text. 0 for an empty text.
std::size_t Utf8SequenceLength(std::string_view text);
// The code point of a well-formed sequence (as Utf8SequenceLength measured it).
char32_t DecodeUtf8(std::string_view sequence);
void AppendUtf8(std::string& out, char32_t code_point);

// Every byte belongs to a well-formed sequence.
bool IsValidUtf8(std::string_view text);
// Valid UTF-8 with at least one multi-byte sequence: plain ASCII says nothing either way.
bool LooksLikeUtf8(std::string_view text);

// The code page 437 byte of a code point; below 0x80 the code point itself. nullopt when
// code page 437 lacks the character.
std::optional<std::uint8_t> Cp437ByteOf(char32_t code_point);

// What a conversion to code page 437 could not carry.
struct Cp437Losses {
  std::string missing;  // each character code page 437 lacks, once, in UTF-8, first seen first
  std::string invalid;  // the bytes that start no well-formed sequence, in order
  bool Any() const { return !missing.empty() || !invalid.empty(); }
};

// Appends utf8 as code page 437: a character it has becomes its byte, one it lacks '?', and
// a byte that starts no well-formed sequence stays as it is. losses may be null.
void AppendUtf8AsCp437(std::string& out, std::string_view utf8, Cp437Losses* losses);
// Appends code page 437 text as UTF-8; bytes below 0x80 stay as they are.
void AppendCp437AsUtf8Text(std::string& out, std::string_view cp437);

}  // namespace corvane
