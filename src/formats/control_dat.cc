#include "formats/control_dat.h"

#include <set>

#include "run/text.h"

namespace corvane {
namespace {

std::string Trimmed(std::string_view line) {
  std::size_t begin = line.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  std::string text(line.substr(begin));
  RTrim(text);
  return text;
}

// A signed decimal number and nothing else but blanks; nullopt otherwise.
std::optional<std::int64_t> WholeNumber(std::string_view line) {
  const std::string text = Trimmed(line);
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  // A sign alone is no number, and the limit of 12 digits, leading zeros included, keeps value far
  // from overflowing.
  if (at == text.size() || text.size() - at > 12) return std::nullopt;
  std::int64_t value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = value * 10 + (text[at] - '0');
  }
  return negative ? -value : value;
}

}  // namespace

std::optional<ControlDat> ParseControlDat(std::string_view text, std::string* why) {
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.size() < 11) {
    *why = "CONTROL.DAT has " + NumberToText(static_cast<std::int64_t>(lines.size())) +
           " lines, fewer than the 11 before its conferences";
    return std::nullopt;
  }
  ControlDat control;
  control.bbs_name = Trimmed(lines[0]);
  control.sysop_name = Trimmed(lines[3]);
  constexpr std::string_view kSysopSuffix = ", Sysop";
  // The length test comes first because the subtraction below would wrap around for a shorter
  // name.
  if (control.sysop_name.size() >= kSysopSuffix.size() &&
      EqualIgnoringCase(std::string_view(control.sysop_name).substr(
                            control.sysop_name.size() - kSysopSuffix.size()),
                        kSysopSuffix))
    control.sysop_name.resize(control.sysop_name.size() - kSysopSuffix.size());
  const std::size_t comma = lines[4].find(',');
  // Without a comma the whole line is the id; "0000,BOARD" gives "BOARD".
  control.bbs_id = Trimmed(comma == std::string_view::npos ? lines[4] : lines[4].substr(comma + 1));
  control.user_name = Trimmed(lines[6]);

  const std::optional<std::int64_t> highest = WholeNumber(lines[10]);
  if (!highest || *highest < -1 || *highest + 1 > kMaxQwkConferences) {
    *why = "CONTROL.DAT line 11 (the conference count less one) is \"" + Trimmed(lines[10]) +
           "\", not a count from -1 to " + GroupedNumber(kMaxQwkConferences - 1);
    return std::nullopt;
  }
  const std::size_t claimed = static_cast<std::size_t>(*highest + 1);
  // The division drops a number line that has no name line: 16 lines leave 5 behind the first 11,
  // enough for two conferences.
  if ((lines.size() - 11) / 2 < claimed) {
    *why = "CONTROL.DAT claims " + GroupedNumber(static_cast<std::int64_t>(claimed)) +
           " conferences but lists " +
           GroupedNumber(static_cast<std::int64_t>((lines.size() - 11) / 2));
    return std::nullopt;
  }
  std::set<std::uint16_t> seen;
  for (std::size_t k = 0; k < claimed; ++k) {
    const std::string_view number_line = lines[11 + 2 * k];
    const std::optional<std::int64_t> number = WholeNumber(number_line);
    if (!number || *number < 0 || *number > 65535) {
      *why = "CONTROL.DAT conference " + NumberToText(static_cast<std::int64_t>(k + 1)) +
             " has the number \"" + Trimmed(number_line) + "\"";
      return std::nullopt;
    }
    const auto conference = static_cast<std::uint16_t>(*number);
    // A repeated number is dropped together with its name line, since k still steps over the pair.
    if (!seen.insert(conference).second) continue;
    control.conferences.push_back({conference, Trimmed(lines[12 + 2 * k])});
  }
  // Starts behind the claimed pairs, not the distinct ones kept: with three claimed, at index 17
  // even if one was a repeat.
  for (std::size_t at = 11 + 2 * claimed; at < lines.size() && control.reader_files.size() < 3; ++at)
    control.reader_files.push_back(Trimmed(lines[at]));
  return control;
}

std::string BuildControlDat(const ControlDat& control, std::string_view date_time,
                            std::int64_t message_total) {
  std::string text;
  auto line = [&text](std::string_view value) { (text += value) += "\r\n"; };
  line(control.bbs_name);
  line("");
  line("");
  // Puts back the suffix that ParseControlDat strips.
  line(control.sysop_name + ", Sysop");
  line("0000," + control.bbs_id);
  line(date_time);
  line(control.user_name);
  line("");
  line("0");
  line(NumberToText(message_total));
  // The cast comes before the subtraction, so an empty list gives -1 and not a huge unsigned
  // number.
  line(NumberToText(static_cast<std::int64_t>(control.conferences.size()) - 1));
  for (const QwkConference& conference : control.conferences) {
    line(NumberToText(conference.number));
    line(conference.name);
  }
  for (const std::string& name : control.reader_files) line(name);
  return text;
}

}  // namespace corvane
