// Reads the files that MultiMail's save commands write: one block per letter, a rule of '=',
// the header lines (System, Area, Date, From, To, Subj), a rule of '-', then the body.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::interop {

struct SavedLetter {
  std::string system;
  std::string area;
  std::string date;
  std::string from;
  std::string to;
  std::string subject;
  std::vector<std::string> body;  // the text lines, the blank line MultiMail adds after each dropped
};

std::vector<SavedLetter> ParseSavedLetters(std::string_view saved);

}  // namespace corvane::interop
