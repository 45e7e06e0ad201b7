// The configuration file beside the program: where it is, how its two lines are read, and
// what a missing, unreadable or oversized one does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/path_length.h"
#include "shell_fixture.h"

namespace corvane::testing {
namespace {

using ConfigurationTest = ShellTest;

// One row of the table: the text of a configuration file and the two directories a run must take
// from it. The expected directories are templates as well and go through the same Expand, so they
// follow the temporary directories of the test.
struct LinesCase {
  const char* name;
  const char* text;  // P and R stand for the packet and reply directory paths
  const char* packet_dir;
  const char* reply_dir;  // "/" is the root, as a missing line gives
};

// Every capital P and R is replaced, so a template can't use those letters for anything else. With
// p = /tmp/a and r = /tmp/b, "P/\r\nR" becomes "/tmp/a/\r\n/tmp/b". The inserted path is not
// scanned again, so a P or R inside a directory name does no harm.
std::string Expand(std::string_view text, const std::string& p, const std::string& r) {
  std::string out;
  for (char c : text) {
    if (c == 'P') {
      out += p;
    } else if (c == 'R') {
      out += r;
    } else {
      out += c;
    }
  }
  return out;
}

TEST_F(ConfigurationTest, LinesAreReadAsAHostTextFile) {
  // The rows add the final separator themselves, so the bare path() is used here and not dir(),
  // which already has the form a conversion sees.
  const std::string p = packets.path().string();
  const std::string r = replies.path().string();
  static constexpr LinesCase kCases[] = {
      {"CR LF", "P\r\nR\r\n", "P/", "R/"},
      {"trailing separators stay single", "P/\r\nR/\r\n", "P/", "R/"},
      {"trailing blanks and tab", "P  \t\r\nR \r\n", "P/", "R/"},
      {"LF alone", "P\nR\n", "P/", "R/"},
      {"CR alone", "P\rR\r", "P/", "R/"},
      {"no final line end", "P\r\nR", "P/", "R/"},
      {"one line", "P\r\n", "P/", "/"},
      {"empty file", "", "/", "/"},
      {"LF CR is two line ends", "P\n\rR\r\n", "P/", "/"},
      {"further lines are not read", "P\r\nR\r\nignored\r\n", "P/", "R/"},
      {"Ctrl-Z ends the file", "P\r\nR\x1agarbage\r\n", "P/", "R/"},
      {"Ctrl-Z in line 1", "P\x1a\r\nR\r\n", "P/", "/"},
      {"Ctrl-Z right after CR", "P\r\x1a\nR\r\n", "P/", "/"},
      {"leading blanks stay", "  P\r\nR\r\n", "  P/", "R/"},
      {"a backslash counts as a separator", "P\\\r\nR\r\n", "P\\", "R/"},
  };
  // Rows such as the empty file lead to the root, where the packet has no BBS.INF. Without this
  // copy in the program directory such a run would end with 1 before a conversion could fill in
  // seen.
  home.Write("BBS.INF", "older copy");  // so every run goes on whatever the directories
  for (const LinesCase& c : kCases) {
    SCOPED_TRACE(c.name);
    called.clear();
    WriteConfiguration(Expand(c.text, p, r));
    // An assertion and not an expectation: a run that failed early would leave seen as the
    // previous row set it, and the comparisons below would judge stale values.
    ASSERT_EQ(Run({"bbs", "BW-QWK"}), 0) << console.output();
    EXPECT_EQ(seen.packet_dir, Expand(c.packet_dir, p, r));
    EXPECT_EQ(seen.reply_dir, Expand(c.reply_dir, p, r));
  }
}

TEST_F(ConfigurationTest, LineLongerThan128CharactersIsKeptWhole) {
  // A packet directory 200+ characters deep: a cut would name some other directory.
  std::filesystem::path deep = packets.path();
  // Six components of 40 characters, each with its separator, add 6 * 41 = 246 characters, so the
  // size check below holds wherever the temporary directory is.
  for (int i = 0; i < 6; ++i) deep /= std::string(40, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  ASSERT_GT(deep.string().size(), 240u);
  WriteConfiguration(deep.string() + "\r\n" + replies.dir() + "\r\n");
  // This BBS.INF exists only at the full depth, so its text can reach the program directory only
  // if the whole line was used. The unnamed stream closes at the end of the statement, before the
  // run reads the file.
  std::ofstream(deep / "BBS.INF", std::ios::binary) << "deep packet";
  ASSERT_EQ(Run({"bbs", "REP-BW"}), 0) << console.output();
  EXPECT_EQ(seen.packet_dir, deep.string() + "/");
  EXPECT_EQ(home.Read("BBS.INF"), "deep packet");
}

TEST_F(ConfigurationTest, LineLongerThanTheHostTakesIsRefused) {
  // With a copy in place a missing .INF can't be the cause of the exit code 1 expected below.
  home.Write("BBS.INF", "older copy");
  // The first line has exactly kHostPathLimit characters and is refused already; the second lies
  // far beyond it.
  for (const std::string& line : {std::string(kHostPathLimit, 'a'),
                                  "/" + std::string(kHostPathLimit + 5000, 'b')}) {
    // A fresh recorder for each run, because starts_with must see the message of this run and not
    // text left by the one before. RunCorvane is called directly to pass it in, so the program
    // name has to be given as args[0].
    ScreenRecorder screen(events);
    WriteConfiguration(packets.dir() + "\r\n" + line + "\r\n");
    std::vector<std::string> args{"corvane", "bbs", "BW-QWK"};
    EXPECT_EQ(RunCorvane(host, args, modes, screen), 1);
    EXPECT_TRUE(screen.output().starts_with("Path too long (more than 4095 characters): "))
        << screen.output().substr(0, 100);
    EXPECT_TRUE(screen.output().ends_with(kPrompt));
    // The offending path is thousands of characters long, so this bound holds only if the message
    // shows a shortened piece of it. The prompt counts towards the 200 as well.
    EXPECT_LT(screen.output().size(), 200u);
  }
  EXPECT_TRUE(called.empty());
}

// A file far larger than two lines (a log, a disk image named by mistake) is refused after a
// few KB, never read whole.
TEST_F(ConfigurationTest, AHugeFileIsRefusedAfterAFewKilobytes) {
  home.Write("BBS.INF", "older copy");
  // The oversized line comes first as the packet directory, then as the reply directory behind a
  // valid first line.
  for (const std::string& start : {std::string(), packets.dir() + "\r\n"}) {
    ScreenRecorder screen(events);
    // 4 << 20 is 4,194,304 characters with no line end, so a reader that waits for the end of the
    // line would take in the whole file.
    WriteConfiguration(start + "/" + std::string(4 << 20, 'c'));
    std::vector<std::string> args{"corvane", "bbs", "BW-QWK"};
    EXPECT_EQ(RunCorvane(host, args, modes, screen), 1);
    EXPECT_TRUE(screen.output().starts_with("Path too long (more than 4095 characters): "))
        << screen.output().substr(0, 100);
  }
  // 2 * 16384 = 32,768 bytes, less than one percent of the text written above.
  EXPECT_LE(host.BytesRead("corvane.CFG"), 2u * 16384u);
  EXPECT_TRUE(called.empty());
}

TEST_F(ConfigurationTest, MissingFileIsReportedWithItsPathAndThePrompt) {
  // The packet is complete, but only the configuration says where it is, so the run must still
  // fail.
  packets.Write("BBS.INF", "info");
  EXPECT_EQ(Run({"bbs", "BW-QWK"}), 1);
  EXPECT_EQ(console.output(), "Unable to open Corvane configuration file: " +
                                  home.file("corvane.CFG") + "\r\n" + std::string(kPrompt));
  // The prompt waits for one key, and that key comes before the screen is restored, as the order
  // of events below shows.
  EXPECT_EQ(console.keys_read(), 1);
  // The system's reason once the screen is back.
  EXPECT_EQ(events, (std::vector<std::string>{"draw", "key", "restore failed", "stderr"}));
  EXPECT_EQ(host.standard_error(),
            "corvane: " + home.file("corvane.CFG") + ": No such file or directory\n");
  EXPECT_TRUE(called.empty());
}

TEST_F(ConfigurationTest, DirectoryInPlaceOfTheFileCannotBeOpened) {
  // The name exists and matches exactly, yet the outcome must be the same message as for a missing
  // file.
  std::filesystem::create_directory(home.path() / "corvane.CFG");
  EXPECT_EQ(Run({"bbs", "BW-QWK"}), 1);
  EXPECT_TRUE(console.output().starts_with("Unable to open Corvane configuration file: "));
}

TEST_F(ConfigurationTest, FileIsFoundWhateverTheCaseOfItsName) {
  // Written directly under a lower-case name, while the program derives corvane.CFG. On a host
  // that tells case apart, opening the exact name alone would not find it.
  home.Write("corvane.cfg", packets.dir() + "\r\n" + replies.dir() + "\r\n");
  packets.Write("BBS.INF", "info");
  ASSERT_EQ(Run({"bbs", "BW-QWK"}), 0) << console.output();
  EXPECT_EQ(seen.packet_dir, packets.dir());
}

TEST_F(ConfigurationTest, PathIsTheProgramPathWithTheExtensionOfItsLastComponentReplaced) {
  struct PathCase {
    std::string program;
    std::string cfg;
  };
  // No configuration is written in this test, so each run fails and its message reveals the path
  // that was built. Cutting at the last dot of the whole path would turn my.dir/corvane into
  // my.CFG.
  std::filesystem::create_directory(home.path() / "my.dir");
  const PathCase cases[] = {
      {home.file("corvane"), home.file("corvane.CFG")},
      {home.file("CORVANE.EXE"), home.file("CORVANE.CFG")},
      // A dot in a directory name is no extension of the program.
      {home.file("my.dir/corvane"), home.file("my.dir/corvane.CFG")},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.program);
    ScreenRecorder screen(events);
    // args[0] stays "corvane" in every case, so the differing results can come only from the path
    // the host reports.
    host.SetProgramPath(c.program);
    std::vector<std::string> args{"corvane", "bbs", "BW-QWK"};
    EXPECT_EQ(RunCorvane(host, args, modes, screen), 1);
    EXPECT_EQ(screen.output(), "Unable to open Corvane configuration file: " + c.cfg + "\r\n" +
                                   std::string(kPrompt));
  }
}

TEST_F(ConfigurationTest, ProgramPathLongerThanTheHostTakesIsRefused) {
  // The slash makes this one character longer than kHostPathLimit, before any extension is added.
  host.SetProgramPath("/" + std::string(kHostPathLimit, 'x'));
  EXPECT_EQ(Run({"bbs", "BW-QWK"}), 1);
  EXPECT_TRUE(console.output().starts_with("Path too long"));
  EXPECT_TRUE(called.empty());
}

TEST_F(ConfigurationTest, ReadFailureIsARunTimeFailureWithTheErrorAsExitCode) {
  SetUpPacket();
  // Everything else is in order after SetUpPacket, so the injected error is the only cause of the
  // end. Its number serves twice: as the exit code 30 and, padded to three digits, as 030 in the
  // failure line.
  host.FailRead("corvane.CFG", 30);
  EXPECT_EQ(Run({"bbs", "BW-QWK"}), 30);
  EXPECT_EQ(console.output(), "");  // no message of its own
  EXPECT_TRUE(host.standard_error().starts_with("Runtime error 030 at "));
  EXPECT_TRUE(host.standard_error().ends_with(".\n"));
  // The line comes after the screen is restored.
  EXPECT_EQ(events, (std::vector<std::string>{"draw", "restore failed", "stderr"}));
  EXPECT_TRUE(called.empty());
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// The lines after the directories and the options anywhere on the classic command line.
TEST_F(ConfigurationTest, OutputSettingsFromTheFileAndTheCommandLine) {
  struct Case {
    const char* name;
    std::string after_directories;
    std::vector<std::string> arguments;
    bool extended, utf8;
    std::string loss_report;
  };
  // Settings from both sources are joined: the switches only add up, so "utf8" in the file with
  // --extended gives both, while a loss report named on the command line replaces the file's, "b"
  // over "a". A switch must fill its line apart from blanks and dashes, which is why "extended
  // yes" changes nothing.
  const Case cases[] = {
      {"two-line file", "", {"bbs", "BW-QWK"}, false, false, ""},
      {"setting", "extended\r\n", {"bbs", "BW-QWK"}, true, false, ""},
      {"setting with dashes and case", "  --EXTENDED \r\n", {"bbs", "BW-QWK"}, true, false, ""},
      {"utf8 implies extended", "utf8\n", {"bbs", "BW-QWK"}, true, true, ""},
      {"loss report", "loss-report /tmp/l.txt\r\n", {"bbs", "BW-QWK"}, false, false, "/tmp/l.txt"},
      {"other lines change nothing", "; a comment\r\nextended yes\r\n", {"bbs", "BW-QWK"}, false,
       false, ""},
      {"option first", "", {"--extended", "bbs", "BW-QWK"}, true, false, ""},
      {"option between", "", {"bbs", "--utf8", "BW-QWK"}, true, true, ""},
      {"option last with a file", "loss-report a", {"bbs", "BW-QWK", "--loss-report", "b"}, false,
       false, "b"},
      {"file and line add up", "utf8\r\n", {"bbs", "BW-QWK", "--extended"}, true, true, ""},
  };
  // The packet directory gets no .INF in this test, so this copy is what lets each run reach its
  // conversion.
  home.Write("BBS.INF", "older copy");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfiguration(packets.path().string() + "\r\n" + replies.path().string() + "\r\n" +
                       c.after_directories);
    ASSERT_EQ(Run(c.arguments), 0) << console.output();
    EXPECT_EQ(seen.packet_dir, packets.path().string() + "/");
    EXPECT_EQ(seen.output.extended, c.extended);
    EXPECT_EQ(seen.output.utf8, c.utf8);
    EXPECT_EQ(seen.output.loss_report, c.loss_report);
  }
  // A --loss-report without its file is a wrong command line.
  EXPECT_EQ(Run({"bbs", "BW-QWK", "--loss-report"}), 1);
}

}  // namespace
}  // namespace corvane::testing
