/*
 * Derives the letter MultiMail should save from a generated Blue Wave message and compares it with
 * the letter it did save. CompareLetter checks the header fields first and turns to the body only
 * when they all agree. Both sides drop trailing blanks and closing empty lines from the body, so
 * these never count as differences.
 */
#include "interop/expected_letters.h"

#include <cstring>

namespace corvane::interop {

namespace {

// NULs go as well as blanks, so padding of either kind compares equal; text of nothing else
// becomes empty.
std::string RightTrimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string WithoutBlanks(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (c != ' ') kept += c;
  return kept;
}

}  // namespace

std::string QwkDateOf(const std::string& d) {
  std::string date = d;
  // Padding to 20 keeps every fixed position read below in range, even for a short or empty date.
  date.resize(20, '\0');
  // The numeric form has two blanks before the time: "03-15-96  14:05:09" gives "03-15-96 14:05".
  if (date[2] == '-' && date[5] == '-' && date[12] == ':') return date.substr(0, 8) + " " + date.substr(10, 5);
  static const char kMonths[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
  std::string month = date.substr(3, 3);
  for (char& c : month)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const char* found = std::strstr(kMonths, month.c_str());
  // Each name takes three characters: MAR is found at offset 6, and 6 / 3 + 1 is 3. A name not
  // found gives month 00.
  int number = found == nullptr ? 0 : static_cast<int>(found - kMonths) / 3 + 1;
  std::string mm = {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
  // The form with a month name has the day first: "15 Mar 96  14:05:09" gives "03-15-96 14:05".
  return mm + "-" + date.substr(0, 2) + "-" + date.substr(7, 2) + " " + date.substr(11, 5);
}

ExpectedLetter ExpectedFromBlueWave(const testing::BlueWaveMessage& message, bool extended) {
  ExpectedLetter letter;
  const std::size_t name_width = extended ? std::string::npos : 25;
  letter.from = RightTrimmed(message.from.substr(0, name_width));
  letter.to = RightTrimmed(message.to.substr(0, name_width));
  letter.subject = message.subject.size() > 25
                       ? RightTrimmed(message.subject.substr(0, kMultiMailSubjectLimit))
                       : RightTrimmed(message.subject);
  letter.date = QwkDateOf(message.date);
  letter.is_private = (message.flags & 1) != 0;
  const std::string& text = message.text;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    // Text without a closing line end still yields its last line; start then passes the size and
    // the loop ends.
    if (end == std::string::npos) end = text.size();
    std::string line;
    for (char c : text.substr(start, end - start))
      if (c != '\x01') line += c;
    // Tested on the original text, because line has already lost its 0x01 bytes.
    const bool control_line = end > start && text[start] == '\x01';
    if (!(extended && control_line)) letter.lines.push_back(RightTrimmed(line));
    start = end + 2;
  }
  while (!letter.lines.empty() && letter.lines.back().empty()) letter.lines.pop_back();
  return letter;
}

std::string CompareLetter(const ExpectedLetter& expected, const SavedLetter& saved) {
  std::string differences;
  auto field = [&differences](const char* name, const std::string& want, const std::string& got) {
    if (want != got)
      differences += std::string(name) + ": expected " + Quoted(want) + ", MultiMail saved " +
                     Quoted(got) + "\n";
  };
  field("From", expected.from, saved.from);
  field("To", expected.to, saved.to);
  field("Subj", expected.subject, saved.subject);
  field("Date", expected.date, saved.date);

  std::vector<std::string> body;
  for (const std::string& line : saved.body) body.push_back(RightTrimmed(line));
  while (!body.empty() && body.back().empty()) body.pop_back();
  // j walks the saved lines apart from i, since one long expected line may use up several of them.
  std::size_t j = 0;
  for (std::size_t i = 0; i < expected.lines.size() && differences.empty(); ++i) {
    const std::string& want = expected.lines[i];
    if (j >= body.size()) {
      differences += "body ends before line " + std::to_string(i + 1) + " " + Quoted(want) + "\n";
      break;
    }
    if (want.size() <= 79) {
      if (body[j] != want)
        differences += "body line " + std::to_string(j + 1) + ": expected " + Quoted(want) +
                       ", MultiMail saved " + Quoted(body[j]) + "\n";
      ++j;
      continue;
    }
    // A long line. Corvane breaks it into lines of at most 80 characters, and MultiMail's
    // save breaks those again at 79 and drops the blank at each break, so only its
    // characters other than blanks can be held against the line, in order and complete.
    const std::string want_characters = WithoutBlanks(want);
    std::string got_characters;
    std::string pieces;
    // Takes whole saved lines until enough characters are gathered. For 90 wanted, pieces of 70
    // and 20 match, while 70 and 25 give 95 and are reported.
    while (got_characters.size() < want_characters.size() && j < body.size()) {
      got_characters += WithoutBlanks(body[j]);
      pieces += (pieces.empty() ? "" : " | ") + body[j++];
    }
    if (got_characters != want_characters)
      differences += "long line " + std::to_string(i + 1) + ": expected " + Quoted(want) +
                     ", MultiMail saved the pieces " + Quoted(pieces) + "\n";
  }
  // j never passes body.size(), so when the two differ body[j] is the first saved line nothing
  // expected.
  if (differences.empty() && j != body.size())
    differences += "MultiMail saved " + std::to_string(body.size() - j) + " more line(s), from " +
                   Quoted(body[j]) + "\n";
  return differences;
}

}  // namespace corvane::interop
