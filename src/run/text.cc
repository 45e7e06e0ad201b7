/*
 * Converts between fixed record fields, numbers and text, and takes paths apart, byte by byte and
 * without regard to locale. The path functions share NameStart, so they agree on where the
 * directory ends. Results are new strings or changes made in place, except for SplitLines, whose
 * views point into the caller's text.
 */
#include "run/text.h"

#include <algorithm>
#include <cstring>

namespace corvane {
namespace {

constexpr std::size_t kMaxText = 255;         // longest counted text
constexpr std::size_t kDigitsInputLimit = 128;  // characters DigitsToLong looks at
constexpr std::size_t kNameLimit = 8;         // a DOS file name without extension

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// Where the directory part of a path ends: a separator or a drive colon.
bool EndsDirectoryPart(char c) { return IsPathSeparator(c) || c == ':'; }

// Index just past the directory part (0 when the path has none).
std::size_t NameStart(std::string_view path) {
  // i stays one past the byte examined, so the unsigned count stops at 0 without wrapping.
  for (std::size_t i = path.size(); i > 0; --i) {
    if (EndsDirectoryPart(path[i - 1])) return i;
  }
  return 0;
}

}  // namespace

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

std::string FieldToString(std::string_view field, int width) {
  field = field.substr(0, std::min(field.size(), kMaxText));
  std::size_t nul = field.find('\0');
  if (nul == std::string_view::npos) return std::string(field);
  std::string text(field.substr(0, nul));
  // Signed comparison: a width of 0 or less pads nothing; the result holds at most 255.
  const int limit = std::min(width, static_cast<int>(kMaxText));
  // Only ever lengthens: "AB" before the NUL with width 5 becomes "AB" and three blanks, with
  // width 1 it stays "AB".
  if (static_cast<int>(text.size()) < limit) text.resize(static_cast<std::size_t>(limit), ' ');
  return text;
}

std::string FieldToString(std::span<const std::uint8_t> field, int width) {
  return FieldToString(
      std::string_view(reinterpret_cast<const char*>(field.data()), field.size()), width);
}

std::int32_t DigitsToLong(std::string_view text) {
  text = text.substr(0, std::min(text.size(), kDigitsInputLimit));
  std::int64_t value = 0;
  for (char c : text) {
    // Other characters are skipped and do not end the number: "12-34" reads as 1234, and "-5" as
    // 5.
    if (c < '0' || c > '9') continue;
    // value is at most INT32_MAX here, so the 64-bit product cannot overflow.
    value = value * 10 + (c - '0');
    // At most 128 digits: stop as soon as the number leaves the 32-bit range.
    if (value > INT32_MAX) return 0;
  }
  return static_cast<std::int32_t>(value);
}

std::uint16_t DigitsToWord(std::string_view text) {
  // Wraps instead of saturating: "70000" gives 4464.
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(DigitsToLong(text)) & 0xFFFFu);
}

std::string GroupedNumber(std::int64_t number) {
  const std::string digits = std::to_string(number);
  // Working on the text and stepping over the sign avoids negating the number, which would
  // overflow for the lowest 64-bit value.
  const std::size_t sign = number < 0 ? 1 : 0;
  std::string grouped = digits.substr(0, sign);
  for (std::size_t at = sign; at < digits.size(); ++at) {
    // A comma goes where the digits left are a multiple of three: 275328 gets one before the 3.
    // The first test prevents a leading comma, as six digits are left at the start.
    if (at > sign && (digits.size() - at) % 3 == 0) grouped += ',';
    grouped += digits[at];
  }
  return grouped;
}

std::string NumberToText(std::int64_t number, std::size_t capacity) {
  std::string text = std::to_string(number);
  // Cuts from the right, so 12345 with capacity 3 gives "123", a different number.
  text.resize(std::min({text.size(), capacity, kMaxText}));
  return text;
}

void UpperCase(std::string& text) {
  for (char& c : text) c = AsciiUpper(c);
}

void LowerCase(std::string& text) {
  for (char& c : text) c = ToLower(c);
}

void Capitalise(std::string& text) {
  LowerCase(text);
  bool word_start = true;
  for (char& c : text) {
    if (word_start) c = AsciiUpper(c);
    // Only a blank starts a word: "ANN-MARIE LEE" becomes "Ann-marie Lee".
    word_start = c == ' ';
  }
}

void RTrim(std::string& text) {
  // The unsigned cast below matters where char is signed: without it, bytes from 128 up would
  // compare as negative and be trimmed too.
  std::size_t end = text.size();
  while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  text.resize(end);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // A final LF adds no empty line, but empty lines between others are kept: "a\n\nb\n" gives "a",
  // "" and "b".
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string DirOf(std::string_view path) {
  std::size_t start = NameStart(path);
  std::string_view dir = path.substr(0, start);
  // A drive colon is not a separator and stays: "C:X.EXE" gives "C:".
  if (!dir.empty() && IsPathSeparator(dir.back())) dir.remove_suffix(1);
  return std::string(dir);
}

std::string ShownName(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(name.size());
  for (char c : name) {
    // Unsigned, so that bytes from 128 up pass as printable and the shift below gives an index
    // within kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
      continue;
    }
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0xF];
  }
  return shown;
}

std::string NameOf(std::string_view path) {
  std::string_view name = path.substr(NameStart(path));
  // With no dot, find returns npos and the whole name is kept; a name that starts with a dot
  // becomes empty.
  name = name.substr(0, name.find('.'));
  return std::string(name.substr(0, std::min(name.size(), kNameLimit)));
}

std::string StripExtension(std::string_view path) {
  // Only the last component has an extension: a dot in a directory name ("~/.local/bin")
  // is none. Leading dots of the component are part of the name (".cfg", ".."), not an
  // extension.
  const std::size_t start = NameStart(path);
  std::string_view name = path.substr(start);
  // For ".cfg" the last dot is at 0, before the first other character at 1, so the path comes back
  // whole.
  const std::size_t first_non_dot = name.find_first_not_of('.');
  const std::size_t dot = name.rfind('.');
  if (first_non_dot == std::string_view::npos || dot == std::string_view::npos ||
      dot < first_non_dot) {
    return std::string(path);
  }
  // dot counts from the start of the name, hence the added start. Only the last extension goes:
  // "a.tar.gz" gives "a.tar".
  return std::string(path.substr(0, start + dot));
}

void EnsureTrailingSeparator(std::string& directory) {
  if (directory.empty() || !IsPathSeparator(directory.back())) directory += kPathSeparator;
}

std::uint16_t FindByte(const void* buffer, std::uint16_t count, std::uint8_t value) {
  // Returns before memchr, so an empty search never touches buffer.
  if (count == 0) return 0;
  const void* found = std::memchr(buffer, value, count);
  if (found == nullptr) return 0;
  // The highest index is 65534, so the 1-based position still fits 16 bits.
  return static_cast<std::uint16_t>(static_cast<const std::uint8_t*>(found) -
                                    static_cast<const std::uint8_t*>(buffer) + 1);
}

bool BitIsSet(int bit, std::uint16_t value) {
  // Keeps the shift defined for every int; DaysInMonth passes month numbers that nobody has
  // checked.
  if (bit < 0 || bit > 15) return false;
  return ((value >> bit) & 1u) != 0;
}

std::string CountOf(std::int64_t count, std::string_view one, std::string_view many) {
  return GroupedNumber(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace corvane
