// Argument count, usage text and the choice of the conversion by the mode table.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include "shell/select_run_mode.h"
#include "shell_fixture.h"

namespace corvane::testing {
namespace {

using RunModeTest = ShellTest;

TEST_F(RunModeTest, FewerThanTwoArgumentsShowTheUsageWithoutReadingTheConfiguration) {
  // With a complete set-up, a run that went past the argument check would open files, and the
  // check of host.opened() below would show it.
  SetUpPacket();
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"BBS"}}) {
    ScreenRecorder screen(events);
    std::vector<std::string> args = arguments;
    // The program name is not counted as an argument, so the two rows stand for none and one.
    args.insert(args.begin(), "corvane");
    // Both recorders write to the same list of events, so it is emptied to compare each run on its
    // own.
    events.clear();
    EXPECT_EQ(RunCorvane(host, args, modes, screen), 1);
    EXPECT_EQ(screen.output(), kUsageText);
    EXPECT_EQ(screen.keys_read(), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"draw", "key", "restore failed"}));
  }
  EXPECT_EQ(host.opened(), std::vector<std::string>{});
  EXPECT_TRUE(called.empty());
}

// One argument and the conversion it must enter. The expected name differs from the argument
// wherever only a piece of a name, or another case, is given.
struct ModeCase {
  const char* argument;
  const char* entered;  // "" for the usage text
};

// The quotes keep the empty argument visible in a failure message.
void PrintTo(const ModeCase& mode, std::ostream* out) { *out << '"' << mode.argument << '"'; }

class ModeSelectionTest : public ShellTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeSelectionTest, EntersTheConversionWhoseStretchHoldsTheFirstOccurrence) {
  SetUpPacket();
  const ModeCase& mode = GetParam();
  const int exit_code = Run({"bbs", mode.argument});
  // The replaced entries record what was entered, so a wrong choice shows up by name. The next
  // check makes sure that no second conversion followed.
  EXPECT_EQ(Entered(), mode.entered);
  EXPECT_LE(called.size(), 1u);
  if (*mode.entered) {
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(events.back(), "restore");
  } else {
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(console.output(), kUsageText);
    EXPECT_EQ(events.back(), "restore failed");
  }
}

// The upper-cased argument is searched for in the joined mode names, and the stretch where the
// first match starts decides. "REP" occurs first inside BW-REP, but "REP-" only at the start of
// REP-BW. "BW-QWK/XYZ" is cut to "BW-QWK/" and still matches, while "BW-QWKX" is within the seven
// characters and matches nowhere. The empty argument must select nothing, although an empty text
// would be found at the very start.
INSTANTIATE_TEST_SUITE_P(
    ModeTable, ModeSelectionTest,
    ::testing::Values(ModeCase{"BW-QWK", "BW-QWK"}, ModeCase{"BW-REP", "BW-REP"},
                      ModeCase{"REP-BW", "REP-BW"}, ModeCase{"QWK-BW", "QWK-BW"},
                      ModeCase{"qwk-bw", "QWK-BW"}, ModeCase{"bw-qwk", "BW-QWK"},
                      ModeCase{"Rep-Bw", "REP-BW"}, ModeCase{"bw-rep", "BW-REP"},
                      // Pieces select the stretch of their first occurrence.
                      ModeCase{"QWK", "BW-QWK"}, ModeCase{"W", "BW-QWK"},
                      ModeCase{"REP", "BW-REP"}, ModeCase{"REP-", "REP-BW"},
                      ModeCase{"-BW", "REP-BW"}, ModeCase{"/", "BW-QWK"},
                      ModeCase{"K/BW", "BW-QWK"}, ModeCase{"/REP", "REP-BW"},
                      // Only the first 7 characters count.
                      ModeCase{"BW-QWK/XYZ", "BW-QWK"}, ModeCase{"BW-QWKX", ""},
                      ModeCase{"REP-BW1", ""}, ModeCase{"", ""}, ModeCase{"XYZ", ""},
                      ModeCase{"BW_QWK", ""}),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
      // GoogleTest needs unique names made of letters, digits and underscores. The index keeps
      // BW-QWK and BW_QWK apart, which both turn into BW_QWK, and gives the empty argument a name
      // at all.
      std::string name = std::to_string(info.index) + "_";
      for (const char* c = info.param.argument; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

// The row added after the others gets the stretch after theirs: pieces that occur earlier
// still select the earlier modes.
TEST(SelectModeTest, AnAddedRowTakesOnlyWhatOccursFirstInItsStretch) {
  // Each stretch begins with its slash, at positions 0, 7, 14 and 21. "/QWK" is first found at 21
  // and selects QWK-BW, whereas "QWK" is found at 4 and selects BW-QWK. "W/QWK" starts at 20, the
  // last character of REP-BW, and so belongs to that mode. Adding or reordering rows moves these
  // positions and can change what a piece selects.
  const std::span<const Mode> modes = Modes();
  ASSERT_EQ(SelectionTable(modes), "/BW-QWK/BW-REP/REP-BW/QWK-BW");
  for (const auto& [argument, selected] : std::vector<std::pair<const char*, const char*>>{
           {"qwk-bw", "QWK-BW"}, {"K-B", "QWK-BW"}, {"/QWK", "QWK-BW"}, {"QWK", "BW-QWK"},
           {"-BW", "REP-BW"},
           // A piece belongs to the stretch it starts in.
           {"W/QWK", "REP-BW"}}) {
    const Mode* mode = SelectMode(modes, argument);
    ASSERT_NE(mode, nullptr) << argument;
    EXPECT_EQ(mode->name, selected) << argument;
  }
  // No slash follows the last name in the table, so the trailing slash that is accepted after
  // BW-QWK finds no match here.
  EXPECT_EQ(SelectMode(modes, "QWK-BW/"), nullptr);
}

TEST_F(RunModeTest, TheResultOfARunThatReturnedIsSummedUpOnceTheScreenIsBack) {
  SetUpPacket();
  EntryOf("BW-REP") = [this](Runtime&, const Locations&) {
    // The conversion leaves its own mark among the events, which proves that the summary waits
    // both for its return and for the screen.
    events.push_back("converted");
    return ModeResult{.items = 2, .conferences = {1}, .summary = "BW-REP: 2 replies"};
  };
  ASSERT_EQ(Run({"bbs", "BW-REP"}), 0);
  EXPECT_EQ(host.standard_error(), "corvane: BW-REP: 2 replies\n");
  // Only the last three events are compared; drawing the screen comes before them and is covered
  // elsewhere.
  EXPECT_EQ(std::vector<std::string>(events.end() - 3, events.end()),
            (std::vector<std::string>{"converted", "restore", "stderr"}));
}

TEST_F(RunModeTest, HelpListsEveryModeWithWhatItTakesAndWrites) {
  std::vector<std::string> args{"corvane", "--help"};
  // Nothing is set up and no screen is passed: help needs neither a configuration nor a packet and
  // goes to standard output.
  ASSERT_EQ(RunCorvane(host, args, modes), 0);
  const std::string listed =
      "Modes:\n"
      "  BW-QWK  BBS_ID.INF/.MIX/.FTI/.DAT -> MESSAGES.DAT, CONTROL.DAT, *.NDX\n"
      "  REP-BW  QWK reply packet BBS_ID.MSG -> BBS_ID.UPI, BBS_ID.UPL and the reply texts\n"
      "  BW-REP  BBS_ID.UPI (or .UPL) and the reply texts -> QWK reply packet BBS_ID.MSG\n"
      "  QWK-BW  MESSAGES.DAT, CONTROL.DAT (HEADERS.DAT, TOREADER.EXT) -> BBS_ID.INF/.MIX/.FTI/.DAT\n"
      "\n";
  // Only this block is fixed, so text around it may change. Its order is not that of the selection
  // table: REP-BW is listed before BW-REP.
  EXPECT_NE(host.standard_output().find(listed), std::string::npos) << host.standard_output();
}

// QWK-BW writes the .INF, so it alone runs where no BBS_ID.INF exists yet; the others end
// naming both places looked in.
TEST_F(RunModeTest, OnlyTheModeThatWritesTheInfRunsWithoutOne) {
  WriteConfiguration(packets.dir() + "\r\n" + replies.dir() + "\r\n");
  EXPECT_EQ(Run({"bbs", "QWK-BW"}), 0);
  EXPECT_EQ(called, std::vector<std::string>{"QWK-BW"});
  // The conversion still learns where the copy belongs, though no such file exists when it starts.
  EXPECT_EQ(seen.inf_copy_path, home.file("BBS.INF"));
  called.clear();
  EXPECT_EQ(Run({"bbs", "BW-REP"}), 1);
  EXPECT_TRUE(called.empty());
  EXPECT_NE(host.standard_error().find("no BBS.INF in"), std::string::npos);
}

TEST(ModeArgumentTest, IsCutToSevenCharactersThenUpperCased) {
  // The cut comes first and the slash is the seventh character, so it stays in the result and
  // takes part in the search.
  EXPECT_EQ(ModeArgument("bw-qwk/xyz"), "BW-QWK/");
  EXPECT_EQ(ModeArgument("r\xe9p"), "R\xe9P");  // only ASCII letters have a case
  EXPECT_EQ(ModeArgument(""), "");
}

TEST_F(RunModeTest, ArgumentsAfterTheSecondAreIgnored) {
  SetUpPacket();
  // The third argument is itself a valid mode, so a program that took the last one would enter the
  // wrong conversion.
  EXPECT_EQ(Run({"bbs", "REP-BW", "BW-QWK", "extra"}), 0);
  EXPECT_EQ(called, std::vector<std::string>{"REP-BW"});
}

TEST_F(RunModeTest, ConversionSeesTheResolvedLocations) {
  SetUpPacket();
  ASSERT_EQ(Run({"bbs", "BW-QWK"}), 0);
  // cfg_path, home_dir and inf_copy_path follow from the program path, the packet and reply
  // directories from the configuration, and bbs_id from the first argument.
  EXPECT_EQ(seen.cfg_path, home.file("corvane.CFG"));
  EXPECT_EQ(seen.packet_dir, packets.dir());
  EXPECT_EQ(seen.reply_dir, replies.dir());
  EXPECT_EQ(seen.home_dir, home.dir());
  EXPECT_EQ(seen.bbs_id, "BBS");
  EXPECT_EQ(seen.inf_copy_path, home.file("BBS.INF"));
}

// The order is configuration, then .INF, then mode. Each step below removes one cause of failure,
// and the next one must show instead of the usage text.
TEST_F(RunModeTest, UnknownModeIsJudgedOnlyAfterTheConfigurationAndTheCopy) {
  // Missing configuration: its message, not the usage text.
  EXPECT_EQ(Run({"bbs", "XYZ"}), 1);
  EXPECT_EQ(console.output(),
            "Unable to open Corvane configuration file: " + home.file("corvane.CFG") + "\r\n" +
                std::string(kPrompt));

  // Readable configuration but no .INF anywhere: silent end.
  WriteConfiguration(packets.dir() + "\r\n" + replies.dir() + "\r\n");
  // console already holds the message of the first run, so the silent end needs a recorder of its
  // own.
  ScreenRecorder silent(events);
  std::vector<std::string> args{"corvane", "bbs", "XYZ"};
  EXPECT_EQ(RunCorvane(host, args, modes, silent), 1);
  EXPECT_EQ(silent.output(), "");
  EXPECT_EQ(silent.keys_read(), 0);
}

}  // namespace
}  // namespace corvane::testing
