// Code page 437 as shown on a Unicode display: every byte has its picture, the control
// bytes included, so no byte of a packet ever reaches the terminal as a control code.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The Unicode code point of the glyph of a code page 437 byte.
char32_t Cp437ToUnicode(unsigned char byte);

// The glyph as UTF-8 (one to three bytes).
std::string_view Cp437ToUtf8(unsigned char byte);

// Appends the glyphs of every byte of text as UTF-8.
void AppendCp437AsUtf8(std::string& out, std::string_view text);

}  // namespace corvane
