// The built program as a user runs it: installed in a temporary directory (copied, or
// reached through a link), standard input from /dev/null, exit code and output checked.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "testing/reply_packet_writer.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

const std::string kUsage =
    "Usage:   CORVANE BBS_ID BW-QWK|REP-BW|BW-REP\n"
    "\n"
    "Examples:\n"
    "\n"
    "Bluewave -> QWK: CORVANE BLUEWAVE BW-QWK\n"
    "REP -> BW .NEW : CORVANE BLUEWAVE REP-BW\n"
    "BW .NEW  -> REP: CORVANE BLUEWAVE BW-REP\n"
    "\n"
    "               <Hit Any Key to Exit>\n";

class ShellEndToEnd : public ::testing::Test {
 protected:
  ShellEndToEnd() {
    fs::create_directories(root.path() / "bin");
    fs::create_directories(root.path() / "packets");
    fs::create_directories(root.path() / "replies");
    fs::copy_file(CorvaneBinary(), Program());
  }

  std::string Program() const { return root.file("bin/corvane"); }
  std::string Packets() const { return root.file("packets"); }

  // A configuration beside the program naming packets/ and replies/, and a packet .INF.
  void SetUpMail(const std::string& directory = "bin", const std::string& cfg = "corvane.CFG") {
    root.Write(directory + "/" + cfg,
               root.file("packets") + "\r\n" + root.file("replies") + "\r\n");
    root.Write("packets/BBS.INF", "packet information");
  }

  ProgramRun Corvane(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), Program());
    ProgramStart start;
    start.path = Program();
    start.arguments = arguments;
    start.directory = root.path().string();
    // Only the configuration beside the program, whatever the user running the tests has.
    start.environment = {"CORVANE_CFG", "XDG_CONFIG_HOME", "HOME"};
    ProgramRun run = RunProgram(start);
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.signal, 0);
    return run;
  }

  TempDir root;
};

// Standard error names the word that is wrong and a command that would work; standard
// output and the exit code are what they always were.
TEST_F(ShellEndToEnd, MistakesGetAHintBesideTheUsage) {
  SetUpMail();
  struct Case {
    std::vector<std::string> arguments;
    std::string hint;
  };
  const std::string modes = "(BW-QWK, REP-BW, BW-REP, QWK-BW)";
  for (const Case& c : std::vector<Case>{
           {{}, "corvane: no board and mode given: corvane BLUEWAVE BW-QWK, or corvane convert FILE"},
           {{"BBS"}, "corvane: no mode after BBS " + modes + ": corvane BBS BW-QWK, or corvane convert BBS for an archive"},
           {{"help"}, "corvane: help is no board: corvane --help shows the help, corvane BLUEWAVE BW-QWK converts"},
           {{"-v"}, "corvane: unknown option -v: the options are --extended, --utf8 and --loss-report FILE (see corvane --help)"},
           {{"BBS", "BW-QWK", "--verbose"}, "corvane: unknown option --verbose: the options are --extended, --utf8 and --loss-report FILE (see corvane --help)"},
           {{"BBS", "BW-QWK", "--loss-report"}, "corvane: --loss-report needs a FILE: corvane BLUEWAVE BW-QWK --loss-report LOSSES.TXT"},
           {{"BBS", "BW-QKW"}, "corvane: BW-QKW is not a mode " + modes + ": corvane BBS BW-QWK, or corvane convert BW-QKW for an archive"},
           {{"convrt", "X.SU1"}, "corvane: X.SU1 is not a mode " + modes + ": corvane convrt BW-QWK, or corvane convert X.SU1 for an archive"},
           {{"bw-qwk", "BBS"}, "corvane: BW-QWK is a mode, and the BBS_ID comes first: corvane BBS BW-QWK"}}) {
    SCOPED_TRACE(c.hint);
    const ProgramRun run = Corvane(c.arguments);
    EXPECT_EQ(run.exit_code, 1);
    // The hint is the last line; a line the run always wrote stays before it.
    ASSERT_TRUE(run.standard_error.ends_with(c.hint + "\n")) << run.standard_error;
    const std::string before = run.standard_error.substr(0, run.standard_error.size() - c.hint.size() - 1);
    EXPECT_EQ(before.find(" mode"), std::string::npos) << before;
    if (before.empty()) {
      EXPECT_EQ(run.standard_output, kUsage);
    }
  }
  // A board and a mode get no hint, whatever the run then says.
  const ProgramRun run = Corvane({"BBS", "BW-QWK"});
  EXPECT_EQ(run.standard_error.find(" mode"), std::string::npos) << run.standard_error;
}

TEST_F(ShellEndToEnd, WithoutTwoArgumentsShowsTheUsageAndThePromptAndEndsWithOne) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"BBS"}}) {
    const ProgramRun run = Corvane(arguments);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.standard_output, kUsage);
    // The one line is the hint.
    EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1)
        << run.standard_error;
  }
}

TEST_F(ShellEndToEnd, ModeIsChosenByTheFirstSevenCharactersAsAPieceOfTheModeTable) {
  SetUpMail();
  // Which conversion runs is shown in-process (tests/shell); here: the program accepts the
  // piece and goes on past the usage text, or refuses it with the usage text.
  for (const char* accepted :
       {"QWK", "W", "REP", "REP-", "-BW", "K/BW", "/REP", "/", "BW-QWK/XYZ", "bw-qwk"}) {
    SCOPED_TRACE(accepted);
    root.Write("packets/BBS.INF", "packet information");
    const ProgramRun run = Corvane({"BBS", accepted});
    EXPECT_EQ(run.standard_output.find("Usage:"), std::string::npos) << run.standard_output;
  }
  for (const char* refused : {"BW-QWKX", "REP-BW1", "XYZ"}) {
    SCOPED_TRACE(refused);
    const ProgramRun run = Corvane({"BBS", refused});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.standard_output, kUsage);
  }
}

TEST_F(ShellEndToEnd, ArgumentsAfterTheSecondAreIgnored) {
  SetUpMail();
  const ProgramRun run = Corvane({"bbs", "xyz", "BW-QWK"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.standard_output, kUsage);
  EXPECT_EQ(root.Read("bin/BBS.INF"), "packet information");
}

TEST_F(ShellEndToEnd, MissingConfigurationIsReportedBeforeAnUnknownMode) {
  const ProgramRun run = Corvane({"BBS", "XYZ"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.standard_output, "Unable to open Corvane configuration file: " + Program() +
                                     ".CFG\n\n               <Hit Any Key to Exit>\n");
}

// The screen says nothing, as it always did; standard error says where it looked.
TEST_F(ShellEndToEnd, NoInformationFileAnywhereEndsWithOneAndNamesBothPlaces) {
  SetUpMail();
  fs::remove(root.path() / "packets/BBS.INF");
  for (const char* mode : {"BW-QWK", "REP-BW", "BW-REP", "XYZ"}) {
    const ProgramRun run = Corvane({"BBS", mode});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.standard_output, "");
    const std::string line = "corvane: no BBS.INF in " + root.file("packets") + "/ or " +
                             root.file("bin") + "/\n";
    // A mode that is none gets its hint after the line.
    EXPECT_EQ(run.standard_error.substr(0, line.size()), line);
    EXPECT_EQ(run.standard_error.size() == line.size(), std::string(mode) != "XYZ") << run.standard_error;
  }
}

// A link to the program in a mail directory works as a copy of the program there did:
// that directory's configuration file (any letter case) and .INF copy.
TEST_F(ShellEndToEnd, ProgramReachedThroughALinkUsesTheLinksDirectory) {
  fs::create_directories(root.path() / "mail");
  SetUpMail("mail", "corvane.cfg");
  fs::create_symlink(Program(), root.path() / "mail/corvane");
  const std::string link = root.file("mail/corvane");

  struct Start {
    const char* how;
    std::string argv0;
    std::string directory;
    std::vector<std::string> environment;
  };
  const Start starts[] = {
      {"absolute", link, "", {}},
      {"relative", "./corvane", root.file("mail"), {}},
      {"through PATH", "corvane", "", {"PATH=" + root.file("mail")}},
  };
  for (const Start& s : starts) {
    SCOPED_TRACE(s.how);
    fs::remove(root.path() / "mail/BBS.INF");
    ProgramStart start;
    start.path = link;
    start.arguments = {s.argv0, "bbs", "xyz"};
    start.directory = s.directory;
    start.environment = s.environment;
    const ProgramRun run = RunProgram(start);
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.standard_output, kUsage);  // configuration and copy were found
    EXPECT_EQ(root.Read("mail/BBS.INF"), "packet information");
    EXPECT_FALSE(root.Exists("bin/BBS.INF"));
  }
}

TEST_F(ShellEndToEnd, CompleteConversionEndsWithZeroAndNoKeyWait) {
  SetUpMail();
  // BW-REP with a reply information file that holds no reply is complete at once.
  root.Write("replies/BBS.UPI", UpiFile({}));
  const ProgramRun run = Corvane({"bbs", "bw-rep"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.standard_output.find("<Hit Any Key to Exit>"), std::string::npos)
      << run.standard_output;
  EXPECT_EQ(run.standard_error,
            "corvane: BW-REP: no reply to convert in " + root.file("replies") + "/\n");
}

// Answered before anything else: a configuration that would fail if read is not touched.
TEST_F(ShellEndToEnd, HelpAndVersionGoToStandardOutputWithoutPromptOrConfiguration) {
  fs::create_symlink("/proc/self/mem", root.path() / "bin/corvane.CFG");
  for (const char* asked : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(asked);
    const ProgramRun run = Corvane({asked});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(run.standard_output.find("Hit Any Key"), std::string::npos);
    if (std::string(asked) == "--version") {
      EXPECT_EQ(run.standard_output, "corvane 1.30\n");
    } else {
      // The archive form first, in lower case as it is typed.
      EXPECT_TRUE(run.standard_output.starts_with("Usage: corvane convert ARCHIVE [options]\n"
                                                  "       corvane BBS_ID MODE [options]\n"))
          << run.standard_output;
      EXPECT_NE(run.standard_output.find("CORVANE_CFG"), std::string::npos);
    }
  }
  // Only as the one argument: otherwise it is a packet name.
  const ProgramRun run = Corvane({"--help", "BW-QWK"});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.standard_error.find("Runtime error"), std::string::npos) << run.standard_error;
}

// Standard input a pipe whose writer never writes nor closes: the prompt must not wait.
TEST_F(ShellEndToEnd, PromptDoesNotWaitOnAnOpenPipe) {
  int never[2];
  ASSERT_EQ(pipe(never), 0);
  ProgramStart start;
  start.path = "/bin/sh";
  start.arguments = {"sh", "-c", "exec \"$0\" BBS <&" + std::to_string(never[0]), Program()};
  start.watchdog_seconds = 20;
  const ProgramRun run = RunProgram(start);
  close(never[0]);
  close(never[1]);
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.standard_output, kUsage);
}

TEST_F(ShellEndToEnd, UnreadableConfigurationIsARunTimeFailure) {
  // Reading the first bytes of /proc/self/mem fails (nothing is mapped at address 0).
  const int probe = open("/proc/self/mem", O_RDONLY);
  if (probe < 0) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  close(probe);
  SetUpMail();
  fs::remove(root.path() / "bin/corvane.CFG");
  fs::create_symlink("/proc/self/mem", root.path() / "bin/corvane.CFG");
  const ProgramRun run = Corvane({"BBS", "BW-QWK"});
  std::smatch match;
  ASSERT_TRUE(std::regex_match(run.standard_error, match,
                               std::regex("Runtime error ([0-9]{3}) at [^\n]+\\.\n"
                                          "corvane: [^\n]+corvane.CFG: [^\n]+\n")))
      << run.standard_error;
  EXPECT_EQ(run.exit_code, std::stoi(match[1].str()));
  EXPECT_NE(run.exit_code, 0);
  EXPECT_EQ(run.standard_output, "");
}

}  // namespace
}  // namespace corvane::testing
