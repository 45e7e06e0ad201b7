// The bash completion, run by bash itself in a directory of packet files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/help_words.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace corvane {
namespace {

// What the completion offers for the words typed, the last one being completed; sorted,
// one a line.
std::string Completions(const testing::TempDir& dir, const std::vector<std::string>& words) {
  std::string typed;
  for (const std::string& word : words) typed += " '" + word + "'";
  testing::ProgramStart start;
  start.path = "/bin/bash";
  start.arguments = {"bash", "-c",
                     "source \"$0\"; COMP_WORDS=(" + typed + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                     "_corvane; printf '%s\\n' \"${COMPREPLY[@]}\" | sort",
                     std::string(CORVANE_SOURCE_DIR) + "/completion/corvane.bash"};
  start.directory = dir.path().string();
  const testing::ProgramRun run = testing::RunProgram(start);
  EXPECT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(run.standard_error, "");
  return run.standard_output == "\n" ? "" : run.standard_output;
}

TEST(BashCompletion, ModesOptionsAndPacketFiles) {
  testing::TempDir dir;
  for (const char* file : {"MYBBS.SU1", "MYBBS.QWK", "mybbs.rep", "BBS.NEW", "bbs.mo0", "notes.txt", "BLUEWAVE.INF"})
    dir.Write(file, "");
  dir.MakeDirectory("out");
  struct Case {
    std::vector<std::string> words;
    std::string offered;
  };
  const Case cases[] = {
      {{"corvane", ""}, "BLUEWAVE.INF\nconvert\nout\n"},
      {{"corvane", "c"}, "convert\n"},
      {{"corvane", "--"}, "--help\n--version\n"},
      // The classic form's modes, in any letter case.
      {{"corvane", "BLUEWAVE", ""}, "BW-QWK\nBW-REP\nQWK-BW\nREP-BW\n"},
      {{"corvane", "bluewave", "bw-"}, "BW-QWK\nBW-REP\n"},
      {{"corvane", "BLUEWAVE", "rep"}, "REP-BW\n"},
      {{"corvane", "BLUEWAVE", "BW-QWK", ""}, ""},
      // Its options come anywhere after BBS_ID; the mode is still to come after them.
      {{"corvane", "BLUEWAVE", "--u"}, "--utf8\n"},
      {{"corvane", "BLUEWAVE", "--extended", "--loss-report", "LOSS.TXT", "qwk"}, "QWK-BW\n"},
      {{"corvane", "BLUEWAVE", "BW-QWK", "--loss-report", "n"}, "notes.txt\n"},
      // The archive form: packet archives in any letter case, options and their values.
      {{"corvane", "convert", ""}, "BBS.NEW\nMYBBS.QWK\nMYBBS.SU1\nbbs.mo0\nmybbs.rep\nout\n"},
      {{"corvane", "convert", "M"}, "MYBBS.QWK\nMYBBS.SU1\n"},
      {{"corvane", "convert", "n"}, "notes.txt\n"},  // nothing like a packet: every file
      {{"corvane", "convert", "--q"}, "--quiet\n"},
      {{"corvane", "convert", "MYBBS.SU1", "-o", ""}, "out\n"},
      {{"corvane", "convert", "MYBBS.SU1", "--inf", ""}, "BLUEWAVE.INF\nout\n"},
  };
  for (const Case& c : cases) {
    std::string typed;
    for (const std::string& word : c.words) typed += word + " ";
    SCOPED_TRACE(typed);
    EXPECT_EQ(Completions(dir, c.words), c.offered);
  }
}

std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.insert(line);
  return lines;
}

// Whatever option or mode the program's help names, the completion offers: a new one
// cannot be forgotten here.
TEST(BashCompletion, OffersEveryOptionAndModeTheHelpNames) {
  testing::TempDir dir;
  const std::string classic_help = testing::HelpText({testing::CorvaneBinary(), "--help"});
  std::set<std::string> classic = Lines(Completions(dir, {"corvane", "-"}));
  classic.merge(Lines(Completions(dir, {"corvane", "BLUEWAVE", "-"})));
  for (const std::string& word : testing::OptionsNamedIn(classic_help))
    EXPECT_TRUE(classic.contains(word)) << word;
  const std::set<std::string> convert = Lines(Completions(dir, {"corvane", "convert", "-"}));
  for (const std::string& word :
       testing::OptionsNamedIn(testing::HelpText({testing::CorvaneBinary(), "convert", "--help"})))
    EXPECT_TRUE(convert.contains(word)) << word;
  const std::set<std::string> modes = Lines(Completions(dir, {"corvane", "BLUEWAVE", ""}));
  for (const std::string& word : testing::ModesNamedIn(classic_help)) EXPECT_TRUE(modes.contains(word)) << word;
}

}  // namespace
}  // namespace corvane
