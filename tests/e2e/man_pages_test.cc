// The man pages keep up with the programs: every option and run mode a help text names is
// in the program's page.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testing/help_words.h"
#include "testing/run_program.h"
#include "testing/whole_file.h"

namespace corvane {
namespace {

// As roff spells it: a minus is "\-".
std::string Roff(const std::string& word) { return std::regex_replace(word, std::regex("-"), "\\-"); }

TEST(ManPages, NameEveryOptionAndModeOfTheHelpTexts) {
  struct Case {
    std::vector<std::string> help;
    const char* page;
  };
  const Case cases[] = {
      {{testing::CorvaneBinary(), "--help"}, "doc/corvane.1"},
      {{testing::CorvaneBinary(), "convert", "--help"}, "doc/corvane.1"},
      {{CORVANE_PACKETGEN_BINARY, "--help"}, "doc/corvane-packetgen.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.help.back());
    const std::string help = testing::HelpText(c.help);
    const std::string page =
        testing::ReadWholeFile(std::filesystem::path(CORVANE_SOURCE_DIR) / c.page);
    std::set<std::string> words = testing::OptionsNamedIn(help);
    // The generator has no modes, only kinds.
    if (help.find("BW-QWK") != std::string::npos) words.merge(testing::ModesNamedIn(help));
    for (const std::string& word : words)
      EXPECT_NE(page.find(Roff(word)), std::string::npos) << c.page << " lacks " << word;
  }
}

}  // namespace
}  // namespace corvane
