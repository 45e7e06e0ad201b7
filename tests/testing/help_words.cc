/*
 * Runs a program for its help text and collects option or mode words from such text, with one
 * pattern for each kind.
 */
#include "testing/help_words.h"

#include <gtest/gtest.h>

#include <regex>

#include "testing/run_program.h"

namespace corvane::testing {
namespace {

std::set<std::string> Matches(const std::string& text, const std::regex& word) {
  std::set<std::string> words;
  // Group 1 leaves out the blank or bracket matched before the word, and the set merges repeats.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
    words.insert((*it)[1]);
  EXPECT_FALSE(words.empty()) << text;
  return words;
}

}  // namespace

std::string HelpText(const std::vector<std::string>& argv) {
  ProgramStart start;
  start.path = argv.front();
  start.arguments = argv;
  const ProgramRun run = RunProgram(start);
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  return run.standard_output;
}

std::set<std::string> OptionsNamedIn(const std::string& text) {
  // "[-q|--quiet]" gives "-q" and "--quiet", since "|" also counts as a start.
  return Matches(text, std::regex(R"((?:^|[\s(\[|])(--?[a-z][a-z0-9-]*))"));
}

std::set<std::string> ModesNamedIn(const std::string& text) {
  return Matches(text, std::regex(R"((?:^|\n) +([A-Z]+-[A-Z]+) )"));
}

}  // namespace corvane::testing
