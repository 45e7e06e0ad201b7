// Small pure helpers on texts, numbers and paths. Texts are byte strings of the DOS code
// page; only A-Z and a-z have a case. Both '/' and '\' separate directories on this host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

inline constexpr char kPathSeparator = '/';

// The bytes up to the first NUL padded with blanks to width (at most 255, never cut); the
// field unchanged when it holds no NUL. Fields longer than 255 bytes count their first 255.
std::string FieldToString(std::string_view field, int width);
// Same from a raw record field.
std::string FieldToString(std::span<const std::uint8_t> field, int width);
// The decimal digits of the first 128 characters read as one number; 0 on overflow.
std::int32_t DigitsToLong(std::string_view text);
// The low 16 bits of DigitsToLong.
std::uint16_t DigitsToWord(std::string_view text);
// Shortest decimal text (minus sign, no leading zeros), cut to its first capacity
// characters (at most 255).
std::string NumberToText(std::int64_t number, std::size_t capacity = 255);
// Decimal digits in groups of three for people to read: 275,328.
std::string GroupedNumber(std::int64_t number);
// The number grouped and the word in its number, as every summary counts: "1 reply",
// "182,205 messages".
std::string CountOf(std::int64_t count, std::string_view one, std::string_view many);
// a-z become A-Z; every other byte stays.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
void UpperCase(std::string& text);
// Equal after AsciiUpper of every byte. Inline: most of the keys a parser compares differ
// in length, which then costs no call.
inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}
void LowerCase(std::string& text);
// Lower case, then upper case for the first character and each one after a blank.
void Capitalise(std::string& text);
// Drops trailing bytes of codes 0 to 32.
void RTrim(std::string& text);
// The lines of a text ended by LF or CR LF, without their ends (a last line need not end).
std::vector<std::string_view> SplitLines(std::string_view text);
// A name (or a line holding one) as it may be written to a terminal: each control byte
// (0 to 31 and 127) becomes \xNN (upper-case hex), so a stranger's file or member name
// cannot move the cursor, retitle the window or recolour the screen. Every other byte
// stays, and a text without control bytes comes back unchanged.
std::string ShownName(std::string_view name);
// Paths are kept whole (no length cut). A drive colon also ends the directory part.
// Everything up to the last separator or colon, less one trailing separator; "" when there
// is none ("C:\BW\X.EXE" gives "C:\BW", "/x" gives "").
std::string DirOf(std::string_view path);
// Name without directory and extension (up to the first dot), at most 8 characters.
std::string NameOf(std::string_view path);
// The path without the extension of its last component: a dot in a directory name does
// not count, nor do leading dots of the last component ("/home/u/.cfg" stays).
std::string StripExtension(std::string_view path);
// Appends '/' when the text does not end in '/' or '\'; "" becomes "/".
void EnsureTrailingSeparator(std::string& directory);
// 1-based position of the first byte equal to value among the first count bytes; 0 if none.
std::uint16_t FindByte(const void* buffer, std::uint16_t count, std::uint8_t value);
// Bit 0 is the lowest; false for bit numbers outside 0 to 15.
bool BitIsSet(int bit, std::uint16_t value);
// '/' or '\'.
bool IsPathSeparator(char c);

}  // namespace corvane
