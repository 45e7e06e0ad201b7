/*
 * Turns a commit record into lines of text and back, and refuses text that is damaged or names
 * files outside the rules. EncodeCommitRecord closes the body with an end line giving its length
 * and checksum. DecodeCommitRecord checks that line before it parses anything, then has
 * IsCommitRecordSound judge the names, so a record it returns has passed both. Encoding does not
 * judge the record. Names are compared without regard to ASCII case throughout.
 */
#include "files/commit_record.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "host/temporary_names.h"

namespace corvane {
namespace {

constexpr std::string_view kFirstLine = "corvane commit 1";

// The result is stored in records, so a change here makes records already written undecodable.
std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Names may hold any byte but NUL; spaces, controls, '%' and bytes above 0x7E are written
// as %XX so a line splits at its spaces.
std::string Escaped(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  // Unsigned, because the byte is shifted into an index of kHex; a negative char would index
  // before the table. "A B%.MSG" becomes "A%20B%25.MSG".
  for (unsigned char byte : name) {
    if (byte > ' ' && byte < 0x7F && byte != '%') {
      text += static_cast<char>(byte);
    } else {
      text += '%';
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    }
  }
  return text;
}

// Takes only the upper-case hex digits that Escaped writes; "%2f" or a cut-off "%4" gives nullopt.
std::optional<std::string> Unescaped(std::string_view text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string name;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      name += text[at];
      continue;
    }
    if (at + 2 >= text.size()) return std::nullopt;
    const int high = digit(text[at + 1]), low = digit(text[at + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    name += static_cast<char>(high * 16 + low);
    at += 2;
  }
  return name;
}

// Splits at each single space, so two in a row give an empty word. An empty line gives one empty
// word, which is why callers may read words[0] unchecked. The words are views into line.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at <= line.size()) {
    std::size_t space = line.find(' ', at);
    if (space == std::string_view::npos) space = line.size();
    words.push_back(line.substr(at, space - at));
    at = space + 1;
  }
  return words;
}

// The whole text must be the number: "12x", "+5", an empty word and a value too large for Number
// all fail.
template <typename Number>
bool ParseNumber(std::string_view text, Number* number) {
  if (text.empty()) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *number);
  return error == std::errc() && end == text.data() + text.size();
}

// Changes A to Z alone, whatever the locale; bytes of other characters stay as they are.
std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

// most limits the count of digits, not the value.
bool AllDigits(std::string_view text, std::size_t most) {
  return !text.empty() && text.size() <= most &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A single path component. The length 3 is given because the set includes a NUL, at which a plain
// literal would end.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool IsVisiblePlainName(std::string_view name) { return IsPlainName(name) && name[0] != '.'; }

}  // namespace

bool IsCommitOutputName(std::string_view name) {
  if (!IsVisiblePlainName(name)) return false;
  const std::string folded = Folded(name);
  if (folded == "messages.dat" || folded == "control.dat" || folded == "headers.dat" ||
      folded == "toreader.ext")
    return true;
  const std::size_t dot = folded.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view stem = std::string_view(folded).substr(0, dot);
  const std::string_view extension = std::string_view(folded).substr(dot + 1);
  if (extension == "upi" || extension == "upl" || extension == "msg") return true;
  // Index names are "personal.ndx" or up to eight digits, such as "12.ndx".
  if (extension == "ndx") return stem == "personal" || AllDigits(stem, 8);
  // Up to five digits, then exactly three: "12.001" passes, "12.01" and "123456.001" do not.
  return AllDigits(stem, 5) && AllDigits(extension, 3) && extension.size() == 3;
}

namespace {

// True for a dot, the name, kTemporaryMark and two digit groups joined by a dash. The temporary is
// folded whole but the mark is not, so the mark must hold no capitals. Twenty digits are enough
// for any unsigned 64-bit number.
bool IsTemporaryOf(std::string_view temporary, std::string_view name) {
  if (!IsPlainName(temporary)) return false;
  const std::string prefix = "." + Folded(name) + std::string(kTemporaryMark);
  const std::string folded = Folded(temporary);
  if (folded.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string_view rest = std::string_view(folded).substr(prefix.size());
  const std::size_t dash = rest.find('-');
  return dash != std::string_view::npos && AllDigits(rest.substr(0, dash), 20) &&
         AllDigits(rest.substr(dash + 1), 20);
}

}  // namespace

std::string EncodeCommitRecord(const CommitRecord& record) {
  std::string text = std::string(kFirstLine) + "\n";
  for (const CommitRecord::Keep& keep : record.keeps)
    text += "keep " + std::to_string(keep.number) + " " + Escaped(keep.name) + "\n";
  for (const CommitRecord::Place& place : record.places)
    text += "place " + Escaped(place.temporary) + " " + Escaped(place.name) + "\n";
  for (const std::string& name : record.stale) text += "stale " + Escaped(name) + "\n";
  // A drop line belongs to the group line before it, so the order of these lines carries meaning;
  // an empty group still writes its line.
  for (const std::vector<CommitRecord::Drop>& group : record.drops) {
    text += "group\n";
    for (const CommitRecord::Drop& drop : group) {
      const InputIdentity& id = drop.identity;
      text += std::string(drop.required ? "drop " : "drop-if-able ") + std::to_string(id.device) +
              " " + std::to_string(id.inode) + " " + std::to_string(id.size) + " " +
              std::to_string(id.modified) + " " + Escaped(drop.name) + "\n";
    }
  }
  // The longest end line takes 42 characters, so the buffer does not cut it. The length counts the
  // body alone.
  char end[64];
  std::snprintf(end, sizeof end, "end %zu %016llx\n", text.size(),
                static_cast<unsigned long long>(Checksum(text)));
  return text + end;
}

std::optional<CommitRecord> DecodeCommitRecord(std::string_view bytes) {
  if (bytes.size() > kMaxCommitRecordBytes || bytes.empty() || bytes.back() != '\n')
    return std::nullopt;
  // Starts before the final newline and so finds the one that closes the body; what lies between
  // them is the end line.
  const std::size_t last = bytes.rfind('\n', bytes.size() - 2);
  if (last == std::string_view::npos) return std::nullopt;
  const std::string_view body = bytes.substr(0, last + 1);
  const std::vector<std::string_view> end = Words(bytes.substr(last + 1, bytes.size() - last - 2));
  std::size_t length = 0;
  std::uint64_t checksum = 0;
  // The length catches a body cut short or extended, the checksum one that was altered. The
  // checksum must have all its 16 digits.
  if (end.size() != 3 || end[0] != "end" || !ParseNumber(end[1], &length) ||
      length != body.size() || end[2].size() != 16 ||
      std::from_chars(end[2].data(), end[2].data() + 16, checksum, 16).ptr != end[2].data() + 16 ||
      checksum != Checksum(body))
    return std::nullopt;

  CommitRecord record;
  std::size_t at = 0;
  bool first = true;
  while (at < body.size()) {
    // Always found, since the body ends with a newline.
    const std::size_t line_end = body.find('\n', at);
    const std::string_view line = body.substr(at, line_end - at);
    at = line_end + 1;
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    const std::vector<std::string_view> words = Words(line);
    std::vector<std::string> names;
    // Decoded names collect in the order of the calls, so for a place line names[0] is the
    // temporary and names[1] the final name.
    auto name = [&](std::string_view text) {
      std::optional<std::string> decoded = Unescaped(text);
      if (decoded) names.push_back(std::move(*decoded));
      return decoded.has_value();
    };
    // The word count must match exactly, and a line of another form refuses the whole record; a
    // skipped line would mean carrying out only part of a commit.
    if (words[0] == "keep" && words.size() == 3) {
      CommitRecord::Keep keep;
      if (!ParseNumber(words[1], &keep.number) || keep.number < 1 || !name(words[2]))
        return std::nullopt;
      keep.name = names[0];
      record.keeps.push_back(std::move(keep));
    } else if (words[0] == "place" && words.size() == 3) {
      if (!name(words[1]) || !name(words[2])) return std::nullopt;
      record.places.push_back({names[0], names[1]});
    } else if (words[0] == "stale" && words.size() == 2) {
      if (!name(words[1])) return std::nullopt;
      record.stale.push_back(names[0]);
    } else if (words[0] == "group" && words.size() == 1) {
      record.drops.emplace_back();
    } else if ((words[0] == "drop" || words[0] == "drop-if-able") && words.size() == 6 &&
               !record.drops.empty()) {
      // A drop line before the first group was refused by the condition above, so drops.back()
      // exists.
      CommitRecord::Drop drop;
      drop.required = words[0] == "drop";
      InputIdentity& id = drop.identity;
      if (!ParseNumber(words[1], &id.device) || !ParseNumber(words[2], &id.inode) ||
          !ParseNumber(words[3], &id.size) || !ParseNumber(words[4], &id.modified) ||
          !name(words[5]))
        return std::nullopt;
      drop.name = names[0];
      record.drops.back().push_back(std::move(drop));
    } else {
      return std::nullopt;
    }
  }
  if (first || !IsCommitRecordSound(record)) return std::nullopt;
  return record;
}

// The places are gathered first because the other lists are judged against them. A keep must name
// a placed output. A stale name must be of an output's form but not placed by this record, and a
// drop may have another visible name but not a placed one: with "1.msg" placed, a drop of "1.MSG"
// fails the record.
bool IsCommitRecordSound(const CommitRecord& record) {
  std::vector<std::string> outputs;
  for (const CommitRecord::Place& place : record.places) {
    if (!IsCommitOutputName(place.name) || !IsTemporaryOf(place.temporary, place.name)) return false;
    outputs.push_back(Folded(place.name));
  }
  auto is_output = [&](std::string_view name) {
    return std::find(outputs.begin(), outputs.end(), Folded(name)) != outputs.end();
  };
  for (const CommitRecord::Keep& keep : record.keeps)
    if (!is_output(keep.name)) return false;
  for (const std::string& name : record.stale)
    if (!IsCommitOutputName(name) || is_output(name)) return false;
  for (const std::vector<CommitRecord::Drop>& group : record.drops)
    for (const CommitRecord::Drop& drop : group)
      if (!IsVisiblePlainName(drop.name) || is_output(drop.name)) return false;
  return true;
}

}  // namespace corvane
