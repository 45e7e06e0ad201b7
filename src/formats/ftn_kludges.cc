/*
 * Splits kludge lines, maps their keywords to header keys and back, and parses and formats the
 * addresses, message ids and times they carry. The address parser eats its text from the front:
 * TakeNumber and TakeChar advance the view only when they succeed. The time parsers read digits at
 * fixed positions instead. The functions that return an address, id or written time wrap an Append
 * variant, so both give the same text.
 */
#include "formats/ftn_kludges.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "run/text.h"

namespace corvane {
namespace {

struct KludgeKey {
  std::string_view keyword, key;
};
// Searched in both directions, by keyword and by key, so one row serves reading and writing.
constexpr std::array<KludgeKey, 7> kKludgeKeys = {{
    {"MSGID", "X-FTN-MSGID"},
    {"REPLY", "X-FTN-REPLY"},
    {"PID", "X-FTN-PID"},
    {"TID", "X-FTN-TID"},
    {"CHRS", "X-FTN-CHRS"},
    {"FLAGS", "X-FTN-Flags"},
    {"PATH", "X-FTN-PATH"},
}};

std::string_view SkipBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// The unsigned decimal number at the front of text, advancing it; nullopt when there is
// none or it passes 16 bits.
std::optional<std::uint16_t> TakeNumber(std::string_view& text) {
  std::uint16_t value = 0;
  // from_chars skips no blanks, takes no sign for an unsigned type and reports a value above 65535
  // as an error, so " 5", "-5" and "65536" are all refused.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// Fixed-width decimal digits at text[at..at+width).
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t width) {
  // A text that ends early gives nullopt here, so callers may ask for later positions without
  // checking the length first.
  if (at + width > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

// The keyword ends at the first colon or blank: "PID: abc" and "PID abc" both split into "PID" and
// "abc", and a line with neither is all keyword with an empty value.
Kludge SplitKludge(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && line[end] != ':' && line[end] != ' ') ++end;
  if (end == line.size()) return {line, {}};
  std::string_view rest = line.substr(end);
  if (rest.front() == ':') rest.remove_prefix(1);
  return {line.substr(0, end), SkipBlanks(rest)};
}

std::string_view HeadersKeyOfKludge(std::string_view keyword) {
  for (const KludgeKey& k : kKludgeKeys)
    if (k.keyword.size() == keyword.size() && EqualIgnoringCase(k.keyword, keyword)) return k.key;
  return {};
}

std::optional<std::string> KludgeLineOfHeadersField(std::string_view key,
                                                    std::string_view value) {
  // The value under this key is returned as it stands, with no keyword put in front.
  if (EqualIgnoringCase(key, kOtherKludgeKey)) return std::string(value);
  for (const KludgeKey& k : kKludgeKeys)
    if (EqualIgnoringCase(k.key, key)) return std::string(k.keyword) + ": " + std::string(value);
  return std::nullopt;
}

// Zone, net and node are required and the point is optional: "1:234/5.6" has point 6, "1:234/5"
// has point 0.
std::optional<NetAddress> ParseNetAddress(std::string_view text) {
  NetAddress address;
  std::optional<std::uint16_t> zone = TakeNumber(text);
  if (!zone || !TakeChar(text, ':')) return std::nullopt;
  std::optional<std::uint16_t> net = TakeNumber(text);
  if (!net || !TakeChar(text, '/')) return std::nullopt;
  std::optional<std::uint16_t> node = TakeNumber(text);
  if (!node) return std::nullopt;
  address = {*zone, *net, *node, 0};
  if (TakeChar(text, '.')) {
    std::optional<std::uint16_t> point = TakeNumber(text);
    if (!point) return std::nullopt;
    address.point = *point;
  }
  // Whatever follows an '@' is ignored, but other trailing text refuses the address, as in
  // "1:234/5x".
  if (!text.empty() && text.front() != '@') return std::nullopt;
  return address;
}

std::string NetAddressText(const NetAddress& a) {
  std::string text;
  AppendNetAddressText(text, a);
  return text;
}

void AppendNetAddressText(std::string& out, const NetAddress& a) {
  std::array<char, 24> text;  // four numbers of five digits and three separators at most
  char* p = text.data();
  // Five characters hold any 16-bit number, at most 65535, so the conversion cannot fail and its
  // result needs no check.
  auto number = [&p](std::uint16_t value) { p = std::to_chars(p, p + 5, value).ptr; };
  number(a.zone);
  *p++ = ':';
  number(a.net);
  *p++ = '/';
  number(a.node);
  // A zero point is left out; ParseNetAddress reads the shorter form back as the same address.
  if (a.point != 0) {
    *p++ = '.';
    number(a.point);
  }
  out.append(text.data(), p);
}

std::optional<IntlAddresses> ParseIntl(std::string_view value) {
  value = SkipBlanks(value);
  // Leading blanks are already gone, so a blank found here ends a non-empty first address.
  std::size_t blank = value.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  std::string_view second = SkipBlanks(value.substr(blank));
  // Cuts the second address at the next blank; text behind it is ignored.
  second = second.substr(0, second.find(' '));
  std::optional<NetAddress> destination = ParseNetAddress(value.substr(0, blank));
  std::optional<NetAddress> origin = ParseNetAddress(second);
  if (!destination || !origin) return std::nullopt;
  return IntlAddresses{*destination, *origin};
}

std::string MessageIdOfMsgid(std::string_view value) {
  std::string id;
  AppendMessageId(id, value);
  return id;
}

void AppendMessageId(std::string& out, std::string_view value) {
  out += '<';
  std::size_t blank = value.find(' ');
  // Holds for exactly one blank with text on both sides: "1:2/3 abcd" becomes "<abcd@1:2/3>".
  // Other values keep their order with blanks as underscores, so "a b c" becomes "<a_b_c>".
  if (blank != std::string_view::npos && blank > 0 && blank + 1 < value.size() &&
      value.find(' ', blank + 1) == std::string_view::npos) {
    out.append(value.substr(blank + 1)).append("@").append(value.substr(0, blank));
  } else {
    for (char c : value) out += c == ' ' ? '_' : c;
  }
  out += '>';
}

// A missing sign counts as plus, and the sign covers hours and minutes together: "-0330" is -210.
std::optional<int> ParseTzutc(std::string_view value) {
  int sign = 1;
  if (!value.empty() && (value.front() == '-' || value.front() == '+')) {
    if (value.front() == '-') sign = -1;
    value.remove_prefix(1);
  }
  std::optional<int> hours = Digits(value, 0, 2), minutes = Digits(value, 2, 2);
  if (!hours || !minutes || *minutes > 59 || *hours > 23) return std::nullopt;
  // Only a blank or the end may follow the four digits, so "05300" is refused.
  if (value.size() > 4 && value[4] != ' ') return std::nullopt;
  return sign * (*hours * 60 + *minutes);
}

std::string WhenWrittenText(const WrittenTime& t) {
  std::string text;
  AppendWhenWrittenText(text, t);
  return text;
}

void AppendWhenWrittenText(std::string& out, const WrittenTime& t) {
  const int offset = t.utc_offset_minutes;
  const int magnitude = offset < 0 ? -offset : offset;
  // The minutes carry a marker for their sign, 0x1000 for plus and 0x2000 for minus: -300 gives
  // 0x2000 | 0x12C and is written "212c". Zero has no marker.
  const unsigned zone = offset == 0 ? 0u : (offset > 0 ? 0x1000u : 0x2000u) | magnitude;
  std::array<char, 48> text{};
  // Below 6000 minutes the hours are at most 99 and fit their two digits.
  const bool usual = t.year >= 0 && t.year <= 9999 && magnitude < 100 * 60;
  const int two_digit_parts[] = {t.month, t.day, t.hour, t.minute, t.second};
  bool parts_fit = usual;
  for (int part : two_digit_parts) parts_fit = parts_fit && part >= 0 && part <= 99;
  if (!parts_fit) {
    // Odd values keep printf's widths and signs; a date of a packet never gets here.
    int n = std::snprintf(text.data(), text.size(), "%04d%02d%02d%02d%02d%02d%c%02d%02d %x",
                          t.year, t.month, t.day, t.hour, t.minute, t.second,
                          offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60, zone);
    out.append(text.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
    return;
  }
  char* p = text.data();
  auto digits = [&p](int value, int width) {
    // Fills from the last digit backwards, which gives the leading zeros: 7 in width 2 becomes
    // "07". The checks above keep negative values out.
    for (int i = width - 1; i >= 0; --i, value /= 10) p[i] = static_cast<char>('0' + value % 10);
    p += width;
  };
  digits(t.year, 4);
  for (int part : two_digit_parts) digits(part, 2);
  *p++ = offset < 0 ? '-' : '+';
  digits(magnitude / 60, 2);
  digits(magnitude % 60, 2);
  *p++ = ' ';
  // Lower-case hex without leading zeros, the same as the %x of the other branch.
  p = std::to_chars(p, text.data() + text.size(), zone, 16).ptr;
  out.append(text.data(), p);
}

// Reads 14 digits, a sign and four more digits, and leaves the rest unread: "20240131120000-0500
// 212c" gets its offset of -300 from "-0500", not from "212c".
std::optional<WrittenTime> ParseWhenWritten(std::string_view text) {
  WrittenTime t;
  int* parts[] = {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second};
  const std::size_t widths[] = {4, 2, 2, 2, 2, 2};
  std::size_t at = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    std::optional<int> value = Digits(text, at, widths[i]);
    if (!value) return std::nullopt;
    *parts[i] = *value;
    at += widths[i];
  }
  // Unlike in ParseTzutc, the sign is required.
  if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
  const int sign = text[at] == '-' ? -1 : 1;
  std::optional<int> hours = Digits(text, at + 1, 2), minutes = Digits(text, at + 3, 2);
  if (!hours || !minutes) return std::nullopt;
  t.utc_offset_minutes = sign * (*hours * 60 + *minutes);
  // The day is held to 31 whatever the month, and a second of 60 passes, as a leap second has it.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
      t.second > 60)
    return std::nullopt;
  return t;
}

}  // namespace corvane
