/*
 * Splits saved text into letters by its rule lines of 72 equal characters: '=' opens a letter's
 * header, '-' ends it, and the body runs up to the next '=' rule or the end of the input.
 */
#include "interop/saved_letters.h"

#include "run/text.h"

namespace corvane::interop {

namespace {

bool IsRule(std::string_view line, char c) {
  return line.size() == 72 && line.find_first_not_of(c) == std::string_view::npos;
}

// "   From: Dave" -> "Dave" when the label matches.
bool TakeField(std::string_view line, std::string_view label, std::string& value) {
  std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  line.remove_prefix(first);
  if (line.substr(0, label.size()) != label) return false;
  line.remove_prefix(label.size());
  // A longer word that merely begins with the label is refused here; a bare colon gives an empty
  // value.
  if (line.substr(0, 2) != ": " && line != ":") return false;
  value = std::string(line.size() > 2 ? line.substr(2) : std::string_view());
  return true;
}

}  // namespace

std::vector<SavedLetter> ParseSavedLetters(std::string_view saved) {
  std::vector<SavedLetter> letters;
  std::vector<std::string_view> lines = SplitLines(saved);
  std::size_t i = 0;
  while (i < lines.size()) {
    if (!IsRule(lines[i], '=')) {
      ++i;
      continue;
    }
    SavedLetter letter;
    ++i;
    for (; i < lines.size() && !IsRule(lines[i], '-'); ++i) {
      TakeField(lines[i], "System", letter.system) || TakeField(lines[i], "Area", letter.area) ||
          TakeField(lines[i], "Date", letter.date) || TakeField(lines[i], "From", letter.from) ||
          TakeField(lines[i], "To", letter.to) || TakeField(lines[i], "Subj", letter.subject);
    }
    if (i < lines.size()) ++i;
    // The '=' rule that stops this loop is left unconsumed, because the outer loop needs it to
    // start the next letter.
    for (; i < lines.size() && !IsRule(lines[i], '='); ++i) letter.body.emplace_back(lines[i]);
    // Just one blank line is taken off; further ones stay.
    if (!letter.body.empty() && letter.body.back().empty()) letter.body.pop_back();
    letters.push_back(std::move(letter));
  }
  return letters;
}

}  // namespace corvane::interop
