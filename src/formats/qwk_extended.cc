/*
 * Converts the QWK extensions between bytes and structures. The parsers share NextLine, which cuts
 * one line off the text and reports how far to advance, and TrimBlanks for the space around keys
 * and values. HEADERS.DAT is written through HeadersLines, where Room hands out exactly the bytes
 * a line needs and Flush moves them to the output string; the free Append functions do the same
 * for one line. A section name is a message offset in hexadecimal, which ties each section to its
 * message.
 */
#include "formats/qwk_extended.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <span>

#include "run/text.h"

namespace corvane {
namespace {

constexpr std::string_view kBlanks = " \t";

// Taken byte by byte: a search for either of two bytes would look each one up in the set.
std::string_view TrimBlanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Splits the next line off text: its content (less a CR before the end) and the bytes it
// takes, its end included.
struct Line {
  std::string_view content;
  std::size_t length;
  bool ended;
};
// Text without a line end is returned whole with ended false. For "To: Ann\r\nHi" split at LF the
// content is "To: Ann" and the length 9, so a caller that advances by length also skips the CR and
// LF.
Line NextLine(std::string_view text, std::string_view line_ends) {
  // One line end, as most callers give, is found by the quicker search for one byte.
  std::size_t end = line_ends.size() == 1 ? text.find(line_ends[0]) : text.find_first_of(line_ends);
  bool ended = end != std::string_view::npos;
  if (!ended) end = text.size();
  std::string_view content = text.substr(0, end);
  if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
  return {content, ended ? end + 1 : end, ended};
}

// The value after "keyword:" at the start of line, any letter case.
std::optional<std::string_view> ValueAfter(std::string_view line, std::string_view keyword) {
  // The size test comes first because it makes the index valid. The colon must follow the keyword
  // directly, so "To : Ann" is not a To line.
  if (line.size() <= keyword.size() || line[keyword.size()] != ':') return std::nullopt;
  if (!EqualIgnoringCase(line.substr(0, keyword.size()), keyword)) return std::nullopt;
  return TrimBlanks(line.substr(keyword.size() + 1));
}

void AppendLine(std::string& out, std::string_view keyword, std::string_view value,
                char line_end) {
  out.append(keyword).append(": ").append(value);
  out += line_end;
}

struct AreaLetter {
  char letter;
  std::uint16_t flags;
};

}  // namespace

void AppendQwkeLines(std::string& out, const QwkeFields& fields, char line_end) {
  bool any = false;
  auto field = [&](std::string_view keyword, std::string_view value, bool always) {
    // A value of exactly 25 characters still fits the header and is left out; one of 26 gets a
    // line.
    if (value.size() <= kQwkHeaderFieldWidth && !always) return;
    AppendLine(out, keyword, value, line_end);
    any = true;
  };
  field("Subject", fields.subject, false);
  field("To", fields.to, fields.always_to);
  field("From", fields.from, false);
  if (any) out += line_end;
}

QwkeLines ParseQwkeLines(std::string_view text, std::string_view line_ends) {
  QwkeLines found;
  std::size_t at = 0;
  for (;;) {
    Line line = NextLine(text.substr(at), line_ends);
    std::optional<std::string>* slot = nullptr;
    std::optional<std::string_view> value;
    if ((value = ValueAfter(line.content, "Subject"))) slot = &found.subject;
    else if ((value = ValueAfter(line.content, "To"))) slot = &found.to;
    else if ((value = ValueAfter(line.content, "From"))) slot = &found.from;
    if (!slot) break;
    // A repeated key loses its value but its line still counts in length, so it does not reappear
    // in the message text.
    if (!*slot) *slot = std::string(*value);
    at += line.length;
    found.length = at;
    if (!line.ended) return found;
  }
  // Without a field line, leading empty lines are part of the message and length stays 0.
  if (found.length == 0) return found;
  for (;;) {
    Line line = NextLine(text.substr(at), line_ends);
    // The test of ended also stops the loop at the end of the text, where NextLine would return
    // empty lines of length 0 forever.
    if (!line.ended || !TrimBlanks(line.content).empty()) break;
    at += line.length;
  }
  found.length = at;
  return found;
}

std::string BuildToReaderExt(const ToReaderExt& file) {
  std::string out;
  if (!file.alias.empty()) out.append("ALIAS ").append(file.alias).append("\r\n");
  for (const ToReaderArea& area : file.areas)
    out.append("AREA ").append(NumberToText(area.conference)).append(" ").append(area.flags)
        .append("\r\n");
  return out;
}

ToReaderExt ParseToReaderExt(std::string_view file) {
  ToReaderExt result;
  bool have_alias = false;
  while (!file.empty()) {
    Line line = NextLine(file, "\n");
    file.remove_prefix(line.length);
    std::string_view content = TrimBlanks(line.content);
    std::size_t blank = content.find_first_of(kBlanks);
    // The content is already trimmed, so a line without an inner blank is a bare keyword with
    // nothing to read; past this point rest is not empty.
    if (blank == std::string_view::npos) continue;
    std::string_view keyword = content.substr(0, blank);
    std::string_view rest = TrimBlanks(content.substr(blank));
    if (EqualIgnoringCase(keyword, "ALIAS")) {
      if (!have_alias) result.alias = std::string(rest);
      have_alias = true;
    } else if (EqualIgnoringCase(keyword, "AREA")) {
      std::uint16_t conference = 0;
      auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), conference);
      // A number above 65535 is reported as an error by from_chars, so the whole line is skipped
      // and not cut to 16 bits.
      if (error != std::errc() || end == rest.data()) continue;
      rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
      result.areas.push_back({conference, std::string(TrimBlanks(rest))});
    }
  }
  return result;
}

// Each of the first two letters and the area type comes from a chain where the earlier test wins.
// Netmail is tested before echo because BlueWaveAreaKindOf sets both bits for 'N'. An echo area
// with posting, 0x0029, gives "aXE", and reading that back gives 0x0029 again.
std::string ToReaderFlagsOf(const BlueWaveAreaKind& kind) {
  using namespace area_flags;
  const std::uint16_t f = kind.area_flags;
  std::string flags;
  flags += (f & kPersonal) ? 'p' : (f & kToAll) ? 'g' : 'a';
  flags += (f & kNoPublic) ? 'P' : (f & kNoPrivate) ? 'O' : 'X';
  if (!(f & kPost)) flags += 'R';
  flags += (f & kNetmail) ? 'N' : (f & kEcho) ? 'E' : 'L';
  if (kind.network_type == 1) flags += 'I';
  if (f & kAliasName) flags += 'H';
  if (f & kAnyName) flags += 'A';
  return flags;
}

// Letters are case-sensitive: 'p' is personal, 'P' is no public messages. Scanning and posting are
// assumed at the start, and letters not tested here, such as 'a', 'X' and 'L', change nothing.
// "gORN" goes from 0x0021 through 0x2021, 0x2061 and 0x2041 to 0x2059.
BlueWaveAreaKind BlueWaveAreaKindOf(std::string_view flags) {
  using namespace area_flags;
  static constexpr std::array<AreaLetter, 9> kLetters = {{
      {'P', kNoPublic},
      {'O', kNoPrivate},
      {'E', kEcho},
      {'N', kEcho | kNetmail},
      {'I', kEcho},
      {'U', kEcho},
      {'H', kAliasName},
      {'A', kAnyName},
      {'p', kPersonal},
  }};
  BlueWaveAreaKind kind{static_cast<std::uint16_t>(kScanning | kPost), 0};
  for (char c : flags) {
    if (c == 'R') kind.area_flags &= static_cast<std::uint16_t>(~kPost);
    if (c == 'g') kind.area_flags |= kToAll;
    if (c == 'I' || c == 'U') kind.network_type = 1;
    for (const AreaLetter& letter : kLetters)
      if (letter.letter == c) kind.area_flags |= letter.flags;
  }
  return kind;
}

// The view points into the field's own string, so it holds only while the section is left
// unchanged.
std::optional<std::string_view> HeadersSection::Value(std::string_view key) const {
  for (const HeaderField& field : fields)
    if (EqualIgnoringCase(field.key, key)) return field.value;
  return std::nullopt;
}

std::vector<std::string_view> HeadersSection::Values(std::string_view key) const {
  std::vector<std::string_view> values;
  for (const HeaderField& field : fields)
    if (EqualIgnoringCase(field.key, key)) values.push_back(field.value);
  return values;
}

std::string HeadersSectionName(std::uint32_t offset) {
  // to_chars writes lower case without leading zeros: 6784 becomes "1a80" and 0 becomes "0".
  // FindHeadersSection compares with exactly this form.
  std::array<char, 8> digits{};
  auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), offset, 16);
  (void)error;  // eight hexadecimal digits hold every 32-bit offset
  return std::string(digits.data(), end);
}

namespace {

// Whether text has a byte below 0x0E (CR, LF and NUL are among them), eight bytes at a time.
bool HasLowBytes(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  auto low = [&text](std::size_t at) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + at, 8);
    // Subtracting 0x0E sets the high bit of a byte below it, and ~w discards bytes that had that
    // bit already: 0x0D is found, 0x20 and 0xE4 are not. A borrow can mark a neighbour falsely,
    // but it starts only at a byte that is itself low, so the yes or no is right.
    return ((w - kOnes * 0x0E) & ~w & kHighs) != 0;
  };
  // Short text is handled apart because size() - 8 below would wrap around.
  if (text.size() < 8) {
    for (char c : text)
      if (static_cast<std::uint8_t>(c) < 0x0E) return true;
    return false;
  }
  for (std::size_t i = 0; i + 8 < text.size(); i += 8)
    if (low(i)) return true;
  return low(text.size() - 8);  // the last eight, overlapping those before
}

char* Put(char* p, std::string_view bytes) {
  std::memcpy(p, bytes.data(), bytes.size());
  return p + bytes.size();
}

}  // namespace

void HeadersLines::SectionStart(std::uint32_t offset) {
  std::array<char, 12> line;  // "[", at most eight hexadecimal digits, "]" CR LF
  char* p = line.data();
  *p++ = '[';
  p = std::to_chars(p, p + 8, offset, 16).ptr;
  p = Put(p, "]\r\n");
  // The line is built aside because Room counts every byte it hands out as written, so the length
  // must be known first.
  const std::size_t length = static_cast<std::size_t>(p - line.data());
  Put(Room(length), std::string_view(line.data(), length));
}

void HeadersLines::Field(std::string_view key, std::string_view value) {
  // The boards write these two as settings, the others as header lines.
  const bool setting = key == "Utf8" || key == "Format";
  // The size must match what is written below: "Utf8 = true" takes 4 + 3 + 4 bytes and 2 for CR
  // LF, 13 in all.
  char* p = Put(Room(key.size() + (setting ? 3 : 2) + value.size() + 2), key);
  if (setting) *p++ = ' ';
  *p++ = setting ? '=' : ':';
  *p++ = ' ';
  // Values are mostly free of control bytes: only those that have some are gone through.
  if (HasLowBytes(value)) {
    // One byte replaces one byte, so the reserved size still holds. Other low bytes, such as a
    // tab, bring a value here but are copied as they are.
    for (char c : value) *p++ = (c == '\r' || c == '\n' || c == '\0') ? ' ' : c;
  } else {
    p = Put(p, value);
  }
  Put(p, "\r\n");
}

void HeadersLines::SectionEnd() { Put(Room(2), "\r\n"); }

// Until this runs, gathered lines are missing from the output string, so anything appended to that
// string directly would come before them.
void HeadersLines::Flush() {
  out_.append(buffer_.data(), used_);
  used_ = 0;
}

char* HeadersLines::RoomAfterFlush(std::size_t n) {
  // Flushing first keeps the lines in order, since a piece longer than the buffer goes straight
  // into the output string. That pointer is good only until the string next changes.
  Flush();
  if (n > buffer_.size()) {
    const std::size_t at = out_.size();
    out_.resize(at + n);
    return out_.data() + at;
  }
  char* p = buffer_.data() + used_;
  used_ += n;
  return p;
}

void AppendHeadersSectionStart(std::string& out, std::uint32_t offset) {
  HeadersLines lines(out);
  lines.SectionStart(offset);
}

void AppendHeadersField(std::string& out, std::string_view key, std::string_view value) {
  HeadersLines lines(out);
  lines.Field(key, value);
}

void AppendHeadersSectionEnd(std::string& out) { out.append("\r\n"); }

std::vector<HeadersSection> ParseHeadersDat(std::string_view file) {
  std::vector<HeadersSection> sections;
  sections.resize(ParseHeadersDat(file, sections));
  return sections;
}

std::size_t ParseHeadersDat(std::string_view file, std::vector<HeadersSection>& sections) {
  std::size_t used = 0, fields = 0;  // sections taken, fields of the last one
  auto end_section = [&] {
    // Fields left from an earlier parse are cut off once the section's own count is known: 12 kept
    // and 9 read leaves 9.
    if (used > 0) sections[used - 1].fields.resize(fields);
  };
  while (!file.empty()) {
    Line line = NextLine(file, "\n");
    file.remove_prefix(line.length);
    std::string_view content = TrimBlanks(line.content);
    // Tested before the separator search, so a bracketed name containing ':' or '=' still starts a
    // section.
    if (content.size() >= 2 && content.front() == '[' && content.back() == ']') {
      end_section();
      if (used == sections.size()) {
        sections.emplace_back();
        // Room for the fields a board writes for a message, so they are not moved as they come.
        sections.back().fields.reserve(16);
      }
      sections[used++].name.assign(content.substr(1, content.size() - 2));
      fields = 0;
      continue;
    }
    if (used == 0) continue;
    // Whichever separator comes first splits the line, so "Subject: a=b" has the value "a=b".
    const auto separator = static_cast<std::size_t>(
        std::find_if(content.begin(), content.end(), [](char c) { return c == ':' || c == '='; }) -
        content.begin());
    if (separator == content.size()) continue;
    std::vector<HeaderField>& list = sections[used - 1].fields;
    if (fields == list.size()) list.emplace_back();
    // assign overwrites the kept strings in place, which is how a repeated parse reuses their
    // memory.
    list[fields].key.assign(TrimBlanks(content.substr(0, separator)));
    list[fields].value.assign(TrimBlanks(content.substr(separator + 1)));
    ++fields;
  }
  end_section();
  return used;
}

std::optional<std::uint32_t> HeadersSectionOffset(std::string_view name) {
  std::uint32_t offset = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), offset, 16);
  // The whole name must be consumed: "1A80" gives 6784, while "0x1a80" stops at the 'x' and is
  // refused.
  if (error != std::errc() || name.empty() || end != name.data() + name.size()) return std::nullopt;
  return offset;
}

const HeadersSection* FindHeadersSection(const std::vector<HeadersSection>& sections,
                                         std::uint32_t offset) {
  // The comparison is by text, so a section named "1A80" or "01a80" is not found here although
  // HeadersSectionOffset reads both. The pointer returned refers into sections and lasts as long
  // as that vector is unchanged.
  const std::string name = HeadersSectionName(offset);
  for (const HeadersSection& section : sections)
    if (section.name == name) return &section;
  return nullptr;
}

}  // namespace corvane
