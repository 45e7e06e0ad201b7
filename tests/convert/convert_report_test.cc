// The archive form in-process, watching what it writes: with standard error on a terminal
// each step shows there as a progress line, and a step that takes a while as a bar, that
// the next output erases; off a terminal, with TERM=dumb or with --quiet, nothing but plain
// lines.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>

#include "convert/run_convert_form.h"
#include "testing/blue_wave_packet_writer.h"
#include "testing/fault_host.h"
#include "testing/temp_dir.h"
#include "testing/test_archives.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

struct Written {
  int exit_code = -1;
  std::string out, err;
};

class ConvertReportTest : public ::testing::Test {
 protected:
  ConvertReportTest() {
    fs::create_directory(dir.path() / "tmp");
    TempDir loose;
    WriteBlueWavePacket(SampleBlueWavePacket(5, 3, 12), loose.path());
    WriteTestArchive(dir.path() / "MAIL.SU1", "zip", FilesOf(loose.path()));
  }

  // slow: every look at the clock finds 300 ms more gone.
  Written Convert(bool terminal, const char* term, std::vector<std::string> more = {}, bool slow = false) {
    FaultRuntime run;
    run.host.SetEnvironment("TMPDIR", dir.file("tmp"));
    run.host.SetEnvironment("XDG_DATA_HOME", dir.file("xdg"));
    run.host.SetErrorTerminal(terminal, kColumns);
    if (slow) {
      run.host.SetSteadyClock([now = std::chrono::steady_clock::time_point()]() mutable {
        return now += std::chrono::milliseconds(300);
      });
    }
    run.host.SetEnvironment("TERM", term ? std::optional<std::string>(term) : std::nullopt);
    std::vector<std::string> args = {"corvane", "convert", dir.file("MAIL.SU1"), "-o", dir.dir()};
    args.insert(args.end(), more.begin(), more.end());
    Written written;
    written.exit_code = RunConvertForm(run.host, args);
    written.out = run.host.standard_output();
    written.err = run.host.standard_error();
    return written;
  }

  static constexpr int kColumns = 72;
  TempDir dir;
};

const std::regex kShown("\r\x1b\\[K(Unpacking|Converting|Packing) [^\r\n]*\\.\\.\\.");
// A bar drawn over it, erased at the end of its line.
const std::regex kBar("\r(Unpacking|Converting|Packing)  \\[[#.]+\\]  [0-9.]+/[0-9.]+ [kMG]B[^\r\n\x1b]*\x1b\\[K");

// What stays of standard error once every progress text is taken out again, as it is
// from the terminal's screen; "a progress line left standing" when one is not.
std::string WithoutProgress(const std::string& err) {
  std::string rest = std::regex_replace(err, kBar, "");
  rest = std::regex_replace(rest, std::regex("\r\x1b\\[K(Unpacking|Converting|Packing) [^\r\n]*\\.\\.\\.(?=\r\x1b\\[K)"), "");
  if (std::regex_search(rest, kShown)) return "a progress line left standing:\n" + err;
  return std::regex_replace(rest, std::regex("\r\x1b\\[K"), "");
}

// Output without the kept-earlier line, which a repeated run adds, and without the sizes of
// the new archive, which move with the time of day in CONTROL.DAT.
std::string WithoutKeptLine(const std::string& out) {
  const std::string kept = std::regex_replace(out, std::regex("Kept the earlier [^\n]*\n"), "");
  return std::regex_replace(kept, std::regex("[0-9][0-9,]* bytes"), "(size) bytes");
}

TEST_F(ConvertReportTest, ProgressOnATerminalIsErasedBeforeEveryLineAndShownNowhereElse) {
  const Written pipe = Convert(false, "xterm");
  ASSERT_EQ(pipe.exit_code, 0) << pipe.err;
  EXPECT_EQ((pipe.out + pipe.err).find_first_of("\r\x1b"), std::string::npos) << pipe.out << pipe.err;

  const Written terminal = Convert(true, "xterm");
  ASSERT_EQ(terminal.exit_code, 0) << terminal.err;
  for (const char* step : {"Unpacking ", "Converting a Blue Wave mail packet", "Packing "})
    EXPECT_NE(terminal.err.find(step), std::string::npos) << step;
  // A quick step never gets a bar.
  EXPECT_FALSE(std::regex_search(terminal.err, kBar)) << terminal.err;
  EXPECT_EQ(WithoutKeptLine(WithoutProgress(terminal.err)), WithoutKeptLine(pipe.err));
  EXPECT_EQ(WithoutKeptLine(terminal.out), WithoutKeptLine(pipe.out));

  for (const char* term : {"dumb", static_cast<const char*>(nullptr)}) {
    const Written plain = Convert(true, term);
    EXPECT_EQ(WithoutKeptLine(plain.err), WithoutKeptLine(pipe.err)) << (term ? term : "TERM unset");
  }
  const Written quiet = Convert(true, "xterm", {"--quiet"});
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
}

TEST_F(ConvertReportTest, SlowStepsDrawABarThatFitsAndGoesAway) {
  // Enough text that every step reads several counting ticks' worth: an uncompressed tar,
  // so unpacking reads as much as the packet holds.
  BlueWavePacket packet = SampleBlueWavePacket(5, 3, 120);
  for (BlueWaveArea& area : packet.areas)
    for (BlueWaveMessage& message : area.messages)
      for (int line = 0; line < 300; ++line) message.text += "A line of text that makes the packet large.\r\n";
  TempDir loose;
  WriteBlueWavePacket(packet, loose.path());
  WriteTestArchive(dir.path() / "MAIL.SU1", "tar", FilesOf(loose.path()));

  const Written pipe = Convert(false, "xterm", {}, true);
  ASSERT_EQ(pipe.exit_code, 0) << pipe.err;
  EXPECT_EQ(pipe.err.find_first_of("\r\x1b"), std::string::npos) << pipe.err;
  EXPECT_EQ(Convert(true, "xterm", {"--quiet"}, true).err, "");

  const Written slow = Convert(true, "xterm", {}, true);
  ASSERT_EQ(slow.exit_code, 0) << slow.err;
  for (const char* label : {"Unpacking", "Converting", "Packing"})
    EXPECT_NE(slow.err.find("\r" + std::string(label) + "  ["), std::string::npos) << label << slow.err;
  for (std::sregex_iterator bar(slow.err.begin(), slow.err.end(), kBar), end; bar != end; ++bar) {
    // The text between the carriage return and the erase fits the width.
    EXPECT_LT(bar->length() - 4, kColumns) << bar->str();
  }
  EXPECT_EQ(WithoutKeptLine(WithoutProgress(slow.err)), WithoutKeptLine(pipe.err));
}

TEST_F(ConvertReportTest, AFailureOnATerminalErasesTheProgressFirst) {
  fs::resize_file(dir.path() / "MAIL.SU1", 100);
  const Written failed = Convert(true, "xterm");
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_TRUE(failed.err.starts_with("\r\x1b[KUnpacking ")) << failed.err;
  EXPECT_NE(failed.err.find("...\r\x1b[Kcorvane: "), std::string::npos) << failed.err;
}

}  // namespace
}  // namespace corvane::testing
