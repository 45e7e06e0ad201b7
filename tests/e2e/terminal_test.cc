// corvane on a real terminal (a tmux pane on a private server) and through a pipe: the
// framed screen while the usage prompt waits, and the user's screen back after a key or
// Ctrl-C; the archive form's progress bar; plain lines without escape bytes elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/blue_wave_packet_writer.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"
#include "testing/test_archives.h"

namespace corvane {
namespace {

constexpr const char* kUsageLine = "Usage:   CORVANE BBS_ID BW-QWK|REP-BW|BW-REP";
constexpr const char* kPrompt = "               <Hit Any Key to Exit>";
constexpr const char* kBeforeLine = "corvane terminal test: before the run";

// Runs a shell command; its standard output, and the exit status in *status.
std::string RunShell(const std::string& command, int* status = nullptr) {
  testing::ProgramStart start;
  start.path = "/bin/sh";
  start.arguments = {"sh", "-c", command};
  const testing::ProgramRun run = testing::RunProgram(start);
  if (status != nullptr) *status = run.exit_code;
  return run.standard_output;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasFrameGlyph(const std::string& text) {
  for (const char* glyph : {"\u250c", "\u2510", "\u2514", "\u2518", "\u2502", "\u2500"}) {
    if (text.find(glyph) != std::string::npos) return true;
  }
  return false;
}

bool TmuxAvailable() {
  int status = -1;
  RunShell("tmux -V >/dev/null 2>&1", &status);
  return status == 0;
}

// One tmux server on a private socket with one pane that prints a line, waits for Go()
// and then runs corvane (with no arguments unless given), recording its exit code. The
// server and the directory go away with the object, whatever the test's outcome.
class TmuxPane {
 public:
  TmuxPane(int columns, int rows, const std::string& environment,
           const std::string& arguments = "") {
    dir_.Write("run.sh",
               "trap true INT\n"  // the pane's shell outlives Ctrl-C; corvane gets it
               "printf '%s\\n' '" + std::string(kBeforeLine) + "'\n"
               "tmux -S \"$1\" wait-for go\n"
               "cd \"$3\" && env " + environment + " \"$2\" " + arguments + "\n"
               "echo $? > \"$3/exit.tmp\" && mv \"$3/exit.tmp\" \"$3/exit\"\n"
               // Keep the pane alive (a dead pane is redrawn) until the server goes.
               "tmux -S \"$1\" wait-for never\n");
    Tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " +
         std::to_string(rows) + " -s corvane \"sh " + dir_.file("run.sh") + " " + Socket() +
         " '" CORVANE_BINARY "' " + dir_.path().string() +
         "\"");
  }
  ~TmuxPane() { Tmux("kill-server"); }

  std::string Tmux(const std::string& arguments) {
    return RunShell("tmux -S " + Socket() + " " + arguments + " 2>/dev/null");
  }
  std::string Capture() { return Tmux("capture-pane -p -t corvane"); }
  // Lines that the pane's width wrapped joined again.
  std::string CaptureJoined() { return Tmux("capture-pane -p -J -t corvane"); }
  // "alternate-screen cursor-visible", e.g. "1 0".
  std::string Modes() { return Tmux("display-message -p -t corvane '#{alternate_on} #{cursor_flag}'"); }
  void Go() { Tmux("wait-for -S go"); }
  // Everything the pane's program writes from now on, escapes and all, goes into path.
  void Record(const std::string& path) { Tmux("pipe-pane -O -t corvane 'cat >> " + path + "'"); }
  void SendKeys(const std::string& keys) { Tmux("send-keys -t corvane " + keys); }

  // Polls (short waits, at most 10 s in all) until the condition holds.
  static bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The exit code once corvane has ended, -1 if it never did.
  int WaitForExit() {
    if (!WaitUntil([this] { return dir_.Exists("exit"); })) return -1;
    return std::atoi(dir_.Read("exit").c_str());
  }

 private:
  std::string Socket() const { return dir_.file("sock"); }
  testing::TempDir dir_;
};

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed; .ci/run installs it";
  }

  // Starts corvane in a pane and waits until the framed usage prompt shows.
  void StartAtThePrompt(TmuxPane& pane) {
    ASSERT_TRUE(TmuxPane::WaitUntil(
        [&] { return pane.Capture().find(kBeforeLine) != std::string::npos; }));
    before_ = Lines(pane.Capture());
    pane.Go();
    std::string screen;
    ASSERT_TRUE(TmuxPane::WaitUntil([&] {
      screen = pane.Capture();
      return screen.find("<Hit Any Key to Exit>") != std::string::npos;
    })) << screen;
    const std::vector<std::string> rows = Lines(screen);
    ASSERT_GE(rows.size(), 23u) << screen;
    std::string title;
    for (int i = 0; i < 25; ++i) title += "\u2500";
    title = " " + title + "\u2524 Corvane v1.30 by Harwick \u251c" + title;
    EXPECT_EQ(rows[0], title);
    EXPECT_EQ(rows[2].substr(0, 7), "    \u250c");
    EXPECT_EQ(rows[21].substr(0, 7), "    \u2514");
    EXPECT_EQ(rows[5], "    \u2502 " + std::string(kUsageLine) + std::string(67 - 44 + 1, ' ') +
                           "\u2502");
    EXPECT_NE(screen.find("Bluewave -> QWK: CORVANE BLUEWAVE BW-QWK"), std::string::npos);
    EXPECT_EQ(pane.Modes(), "1 0\n") << "alternate screen on, cursor hidden";
  }

  // After the end: the lines from before the run unchanged, no frame, the cursor back.
  std::vector<std::string> CheckRestored(TmuxPane& pane) {
    const std::string screen = pane.Capture();
    EXPECT_FALSE(HasFrameGlyph(screen)) << screen;
    EXPECT_EQ(pane.Modes(), "0 1\n") << "alternate screen off, cursor visible";
    std::vector<std::string> rows = Lines(screen);
    EXPECT_GE(rows.size(), before_.size());
    for (std::size_t i = 0; i < before_.size() && i < rows.size(); ++i) {
      if (!before_[i].empty()) {
        EXPECT_EQ(rows[i], before_[i]);
      }
    }
    return rows;
  }

  std::vector<std::string> before_;
};

TEST_F(TerminalTest, KeyAtTheUsagePromptEndsWith1AndRestoresThePane) {
  TmuxPane pane(80, 25, "LC_ALL=C.UTF-8");
  ASSERT_NO_FATAL_FAILURE(StartAtThePrompt(pane));
  pane.SendKeys("x");
  ASSERT_EQ(pane.WaitForExit(), 1);
  const std::vector<std::string> rows = CheckRestored(pane);
  // A failed run repeats what the listing window showed, below the user's lines.
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[1], kUsageLine);
  EXPECT_NE(std::find(rows.begin(), rows.end(), kPrompt), rows.end());
}

TEST_F(TerminalTest, CtrlCAtTheUsagePromptEndsWith255AndRestoresThePane) {
  TmuxPane pane(80, 25, "LC_ALL=C.UTF-8");
  ASSERT_NO_FATAL_FAILURE(StartAtThePrompt(pane));
  pane.SendKeys("C-c");
  ASSERT_EQ(pane.WaitForExit(), 255);
  const std::vector<std::string> rows = CheckRestored(pane);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "^C"), rows.end());
}

TEST_F(TerminalTest, KeyTypedBeforeThePromptEndsTheWaitAtOnce) {
  TmuxPane pane(80, 25, "LC_ALL=C.UTF-8");
  ASSERT_TRUE(TmuxPane::WaitUntil(
      [&] { return pane.Capture().find(kBeforeLine) != std::string::npos; }));
  pane.SendKeys("y");
  pane.Go();
  EXPECT_EQ(pane.WaitForExit(), 1);
  EXPECT_EQ(pane.Modes(), "0 1\n");
}

// The framed screen goes away at the end; the summary line stays behind it.
TEST_F(TerminalTest, FramedConversionLeavesItsSummaryLine) {
  testing::TempDir mail;
  std::filesystem::create_directory(mail.path() / "packet");
  const testing::BlueWavePacket packet = testing::SampleBlueWavePacket(7, 3, 40);
  testing::WriteBlueWavePacket(packet, mail.path() / "packet");
  mail.Write("corvane.CFG", mail.file("packet") + "\n" + mail.file("packet") + "\n");
  TmuxPane pane(80, 25, "LC_ALL=C.UTF-8 CORVANE_CFG=" + mail.file("corvane.CFG"),
                packet.bbs_id + " BW-QWK");
  ASSERT_TRUE(TmuxPane::WaitUntil(
      [&] { return pane.Capture().find(kBeforeLine) != std::string::npos; }));
  before_ = Lines(pane.Capture());
  pane.Go();
  ASSERT_EQ(pane.WaitForExit(), 0);
  CheckRestored(pane);
  std::size_t conferences = 0;
  for (const auto& area : packet.areas) conferences += area.messages.empty() ? 0 : 1;
  const std::vector<std::string> rows = Lines(pane.CaptureJoined());
  ASSERT_GE(rows.size(), 2u);
  EXPECT_TRUE(rows[1].starts_with("corvane: BW-QWK: 40 messages in " +
                                  std::to_string(conferences) + " conferences -> " +
                                  mail.file("packet") + "/ (MESSAGES.DAT "))
      << rows[1];
  EXPECT_EQ(pane.Capture().find("Conf  Msg#"), std::string::npos);  // no listing left
}

TEST_F(TerminalTest, SmallOrDumbTerminalGetsPlainLines) {
  struct Case {
    int columns, rows;
    const char* environment;
  };
  for (const Case& c : {Case{79, 25, "LC_ALL=C.UTF-8"}, Case{80, 25, "TERM=dumb"}}) {
    SCOPED_TRACE(c.environment);
    TmuxPane pane(c.columns, c.rows, c.environment);
    ASSERT_TRUE(TmuxPane::WaitUntil(
        [&] { return pane.Capture().find(kBeforeLine) != std::string::npos; }));
    pane.Go();
    ASSERT_TRUE(TmuxPane::WaitUntil(
        [&] { return pane.Capture().find("<Hit Any Key to Exit>") != std::string::npos; }));
    EXPECT_EQ(pane.Modes().substr(0, 1), "0") << "no alternate screen";
    const std::vector<std::string> rows = Lines(pane.Capture());
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1], kUsageLine);
    EXPECT_FALSE(HasFrameGlyph(pane.Capture()));
    pane.SendKeys("x");
    EXPECT_EQ(pane.WaitForExit(), 1);
  }
}

// The clock runs a thousand times fast for the program (libfaketime), so a packet of a few
// megabytes makes steps of seconds: no large input and no waiting.
constexpr const char* kFaketimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

std::string FastClockEnvironment() {
  // The sanitizer build's runtime must otherwise come first among the libraries.
  return std::string("LD_PRELOAD=") + kFaketimeLibrary + " FAKETIME='+0 x1000' ASAN_OPTIONS=verify_asan_link_order=0";
}

// A Blue Wave mail packet of about 8 MB in an uncompressed tar.
std::string WriteLargeMailArchive(const testing::TempDir& dir) {
  testing::BlueWavePacket packet = testing::SampleBlueWavePacket(11, 3, 600);
  for (testing::BlueWaveArea& area : packet.areas)
    for (testing::BlueWaveMessage& message : area.messages)
      for (int line = 0; line < 300; ++line) message.text += "A line of text that makes the packet large.\r\n";
  testing::TempDir loose;
  testing::WriteBlueWavePacket(packet, loose.path());
  testing::WriteTestArchive(dir.path() / "MAIL.SU1", "tar", testing::FilesOf(loose.path()));
  return dir.file("MAIL.SU1");
}

TEST_F(TerminalTest, LongConvertStepsDrawABarOnTheTerminalOnly) {
  if (!std::filesystem::exists(kFaketimeLibrary)) GTEST_SKIP() << "libfaketime is not installed; .ci/run installs it";
  testing::TempDir mail;
  const std::string archive = WriteLargeMailArchive(mail);
  const std::string environment = FastClockEnvironment() + " TERM=xterm XDG_DATA_HOME=" + mail.file("xdg");
  constexpr int kColumns = 70;
  TmuxPane pane(kColumns, 25, environment, "convert " + archive);
  ASSERT_TRUE(TmuxPane::WaitUntil([&] { return pane.Capture().find(kBeforeLine) != std::string::npos; }));
  pane.Record(mail.file("written"));
  pane.Go();
  ASSERT_EQ(pane.WaitForExit(), 0) << pane.Capture();
  std::string written;
  ASSERT_TRUE(TmuxPane::WaitUntil([&] {
    written = mail.Exists("written") ? mail.Read("written") : "";
    return written.find("corvane: BW-QWK: ") != std::string::npos;
  })) << written;

  const std::regex bar("\r(Unpacking|Converting|Packing)  \\[[#.]+\\]  [0-9.]+/[0-9.]+ MB  [0-9.]+ [kMG]B/s  [0-9:]+ left\x1b\\[K");
  std::set<std::string> steps;
  for (std::sregex_iterator at(written.begin(), written.end(), bar), end; at != end; ++at) {
    steps.insert((*at)[1]);
    EXPECT_LT(at->length() - 4, kColumns) << at->str();
  }
  EXPECT_EQ(steps, (std::set<std::string>{"Unpacking", "Converting", "Packing"})) << written;
  // Each bar is gone once its step ends: what stays on the screen is the report.
  const std::string screen = pane.Capture();
  EXPECT_EQ(screen.find("  ["), std::string::npos) << screen;
  EXPECT_NE(screen.find("Wrote "), std::string::npos) << screen;

  // The same run with standard error in a file writes no bar, no step line, no escape.
  testing::ProgramStart start;
  start.path = CORVANE_BINARY;
  start.arguments = {"corvane", "convert", archive};
  start.environment = {"LD_PRELOAD=" + std::string(kFaketimeLibrary), "FAKETIME=+0 x1000",
                       "ASAN_OPTIONS=verify_asan_link_order=0", "TERM=xterm", "XDG_DATA_HOME=" + mail.file("xdg")};
  const testing::ProgramRun run = testing::RunProgram(start);
  ASSERT_EQ(run.exit_code, 0) << run.standard_error;
  EXPECT_EQ(run.standard_error.find_first_of("\r\x1b"), std::string::npos) << run.standard_error;
  EXPECT_NE(run.standard_error.find("corvane: BW-QWK: "), std::string::npos) << run.standard_error;
}

TEST(PlainOutput, PipeGetsTheUsageTextAndNoEscapeByte) {
  testing::TempDir dir;
  int status = -1;
  const std::string out =
      RunShell("cd " + dir.path().string() + " && '" CORVANE_BINARY "' </dev/null 2>/dev/null", &status);
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find(std::string(kUsageLine) + "\n\nExamples:\n"), std::string::npos) << out;
  EXPECT_NE(out.find(std::string(kPrompt) + "\n"), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_EQ(out.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace corvane
