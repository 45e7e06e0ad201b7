// The archive form in-process, watching what it writes: on a terminal each step shows as a
// progress line that the next output erases; off a terminal, with TERM=dumb or with
// --quiet, nothing but plain lines.
#include <gtest/gtest.h>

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

  Written Convert(bool terminal, const char* term, std::vector<std::string> more = {}) {
    FaultRuntime run;
    run.host.SetEnvironment("TMPDIR", dir.file("tmp"));
    run.host.SetEnvironment("XDG_DATA_HOME", dir.file("xdg"));
    run.host.SetTerminal(false, terminal);
    run.host.SetEnvironment("TERM", term ? std::optional<std::string>(term) : std::nullopt);
    std::vector<std::string> args = {"corvane", "convert", dir.file("MAIL.SU1"), "-o", dir.dir()};
    args.insert(args.end(), more.begin(), more.end());
    Written written;
    written.exit_code = RunConvertForm(run.host, args);
    written.out = run.host.standard_output();
    written.err = run.host.standard_error();
    return written;
  }

  TempDir dir;
};

// Output without the kept-earlier line, which a repeated run adds, and without the size of
// the new archive, which moves with the time of day in CONTROL.DAT.
std::string WithoutKeptLine(const std::string& out) {
  const std::string kept = std::regex_replace(out, std::regex("Kept the earlier [^\n]*\n"), "");
  return std::regex_replace(kept, std::regex(", [0-9]+ bytes\n"), ", (size) bytes\n");
}

TEST_F(ConvertReportTest, ProgressOnATerminalIsErasedBeforeEveryLineAndShownNowhereElse) {
  const Written pipe = Convert(false, "xterm");
  ASSERT_EQ(pipe.exit_code, 0) << pipe.err;
  EXPECT_EQ(pipe.out.find_first_of("\r\x1b"), std::string::npos) << pipe.out;

  const Written terminal = Convert(true, "xterm");
  ASSERT_EQ(terminal.exit_code, 0) << terminal.err;
  for (const char* step : {"Unpacking ", "Converting a Blue Wave mail packet", "Packing "})
    EXPECT_NE(terminal.out.find(step), std::string::npos) << step;
  // Every progress text is erased again before anything else is written, and what stays
  // is what a pipe gets.
  const std::regex shown("\r\x1b\\[K(Unpacking|Converting|Packing) [^\r\n]*\\.\\.\\.");
  const std::regex erased("\r\x1b\\[K(Unpacking|Converting|Packing) [^\r\n]*\\.\\.\\.(?=\r\x1b\\[K)");
  std::string rest = std::regex_replace(terminal.out, erased, "");
  EXPECT_FALSE(std::regex_search(rest, shown)) << "a progress line left standing:\n" << terminal.out;
  rest = std::regex_replace(rest, std::regex("\r\x1b\\[K"), "");
  EXPECT_EQ(WithoutKeptLine(rest), WithoutKeptLine(pipe.out));

  for (const char* term : {"dumb", static_cast<const char*>(nullptr)}) {
    const Written plain = Convert(true, term);
    EXPECT_EQ(WithoutKeptLine(plain.out), WithoutKeptLine(pipe.out)) << (term ? term : "TERM unset");
  }
  const Written quiet = Convert(true, "xterm", {"--quiet"});
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(fs::is_empty(dir.path() / "tmp"));
}

TEST_F(ConvertReportTest, AFailureOnATerminalErasesTheProgressFirst) {
  fs::resize_file(dir.path() / "MAIL.SU1", 100);
  const Written failed = Convert(true, "xterm");
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_TRUE(failed.out.ends_with("...\r\x1b[K")) << failed.out;
  EXPECT_EQ(failed.err.rfind("corvane: ", 0), 0u) << failed.err;
}

}  // namespace
}  // namespace corvane::testing
