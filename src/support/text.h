// Small pure helpers on texts, numbers and paths. Texts are byte strings of the DOS code
// page; only A-Z and a-z have a case. Both '/' and '\' separate directories on this host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr char kPathSeparator = '/';

// The bytes up to the first NUL padded with blanks to width; the whole field unchanged when
// it holds no NUL.
std::string FieldToString(std::string_view field, int width);
// Same from a raw record field.
std::string FieldToString(std::span<const std::uint8_t> field, int width);
// The decimal digits of the first 128 characters read as one number; 0 on overflow.
std::int32_t DigitsToLong(std::string_view text);
std::uint16_t DigitsToWord(std::string_view text);
// Shortest decimal text, cut to capacity characters.
std::string NumberToText(std::int64_t number, std::size_t capacity = 255);
void UpperCase(std::string& text);
void LowerCase(std::string& text);
void Capitalise(std::string& text);
void RTrim(std::string& text);
// Directory part without its trailing separator; "" when there is none.
std::string DirOf(std::string_view path);
// Name without directory and extension, at most 8 characters.
std::string NameOf(std::string_view path);
// The path without the extension of its last component.
std::string StripExtension(std::string_view path);
// Appends the separator when the text does not end in one; "" becomes the separator.
void EnsureTrailingBackslash(std::string& directory);
// 1-based position of the first byte equal to value among the first count bytes; 0 if none.
std::uint16_t FindByte(const void* buffer, std::uint16_t count, std::uint8_t value);
bool BitIsSet(int bit, std::uint16_t value);
bool IsPathSeparator(char c);

}  // namespace corvane
