// The reflow of a Blue Wave message text into QWK lines: at most 80 characters each, ended
// by 0xE3, broken after the last blank, hyphen or full stop that fits; CR and 0x8D end a
// line; 0x01 and LF are dropped unless they are the text's last byte. A subject longer
// than the header's 25 characters goes first, as a long-subject line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace corvane {

inline constexpr std::size_t kLineWidth = 80;
inline constexpr std::size_t kHeaderSubjectWidth = 25;
inline constexpr std::size_t kLongSubjectPadding = 60;

// How a text is reflowed. Classic: as above. Cp437, the extended output: a 0x01 that
// starts a line keeps its whole line (a control line that readers hide), and QWKE lines come
// first in place of the long-subject line. Utf8: the same for a UTF-8 text kept as UTF-8,
// whose lines end in LF and are never broken inside a character.
enum class TextDialect { kClassic, kCp437, kUtf8 };

// The most bytes that BuildMessageText plus FinishMessageText can write for a text of
// text_bytes bytes: every byte at most once, a terminator at most once per byte taken, the
// long-subject line, the last terminator and the padding of the last block.
constexpr std::size_t ReflowBound(std::size_t text_bytes) { return 2 * text_bytes + 256 + 128; }

// Reflows text[read_position - 1 .. bytes_read - 1] (read_position counts from 1) into out,
// which must hold ReflowBound(bytes_read) bytes. Returns output_length. subject is the
// message's full subject text.
std::size_t BuildMessageText(const std::uint8_t* text, std::size_t bytes_read,
                             std::size_t read_position, std::string_view subject,
                             std::uint8_t* out);

// The same reflow without SSE2 (eight bytes at a time), as it runs where SSE2 is missing;
// for the tests that hold the two to the same bytes.
std::size_t BuildMessageTextPortable(const std::uint8_t* text, std::size_t bytes_read,
                                     std::size_t read_position, std::string_view subject,
                                     std::uint8_t* out);

// What the extended output needs to know of a text besides its lines: its control lines (the
// bytes after each 0x01 that starts a line of the text, up to its CR or LF), whether it has
// bytes beyond ASCII, whether those are UTF-8, and its 0xE3 bytes.
struct TextFacts {
  std::vector<std::string_view> control_lines;
  bool beyond_ascii = false;
  bool valid_utf8 = true;
  std::int64_t line_end_bytes = 0;
  bool LooksLikeUtf8() const { return beyond_ascii && valid_utf8; }
  // As for a text not yet seen; the lines' buffer is kept.
  void Reset() {
    control_lines.clear();
    beyond_ascii = false;
    valid_utf8 = true;
    line_end_bytes = 0;
  }
};

// The extended reflow (dialect kCp437 or kUtf8): prefix, the ready QWKE lines, goes first.
// The bound is ReflowBound(bytes_read + prefix.size()). With facts, the reflow also finds
// them (views into text), so the text is read once.
std::size_t BuildExtendedMessageText(TextDialect dialect, const std::uint8_t* text,
                                     std::size_t bytes_read, std::size_t read_position,
                                     std::string_view prefix, std::uint8_t* out,
                                     TextFacts* facts = nullptr);
std::size_t BuildExtendedMessageTextPortable(TextDialect dialect, const std::uint8_t* text,
                                             std::size_t bytes_read, std::size_t read_position,
                                             std::string_view prefix, std::uint8_t* out,
                                             TextFacts* facts = nullptr);

// Trims trailing line ends, blanks and terminators, adds the last terminator and pads with
// blanks to whole 128-byte blocks. Returns the new output_length.
std::size_t FinishMessageText(std::uint8_t* out, std::size_t output_length);
// The same in a dialect: a UTF-8 text ends in LF, and its 0x8D and 0xE3 bytes are no
// terminators.
std::size_t FinishMessageText(TextDialect dialect, std::uint8_t* out, std::size_t output_length);

}  // namespace corvane
