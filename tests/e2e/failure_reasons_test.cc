// A directory the run cannot write, as an unprivileged user: every mode ends with its old
// screen line and exit code, and standard error names the file as it is on disk and the
// system's reason, whether standard output is read or thrown away.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/blue_wave_packet_writer.h"
#include "testing/reply_packet_writer.h"
#include "testing/run_as_nobody.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

class FailureReasonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
    for (const char* dir : {"bin", "packet", "replies", "home"}) fs::create_directory(root.path() / dir);
    program = testing::CopyProgram(root);
    root.Write("bin/corvane.CFG", root.file("packet") + "\r\n" + root.file("replies") + "\r\n");
    testing::BlueWavePacket packet = testing::SampleBlueWavePacket(7, 3, 12);
    packet.bbs_id = "ROP";
    testing::WriteBlueWavePacket(packet, root.path() / "packet");
    root.Write("replies/ROP.MSG", testing::QwkReplyPacket("ROP", {testing::QwkReply{}, testing::QwkReply{}}));
  }

  // corvane ROP mode as nobody with the directory read_only entered and read but not
  // written; its standard output read, or thrown away when discarded.
  testing::ProgramRun Run(const std::string& mode, const std::string& read_only, bool discard_output) {
    std::vector<std::string> open;
    for (const char* dir : {"bin", "packet", "replies", "home"})
      if (dir != read_only) open.push_back(dir);
    if (!read_only.empty())
      fs::permissions(root.path() / read_only,
                      fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    std::vector<std::string> argv = {program, "ROP", mode};
    // The shell by its own path: nobody is only given programs that are no links.
    if (discard_output) argv = {fs::canonical("/bin/sh").string(), "-c", "exec \"$0\" \"$@\" >/dev/null", program, "ROP", mode};
    return testing::RunAsNobody(root, open, argv);
  }

  // Each mode fails in its read-only directory with its screen line, and one line on
  // standard error naming file.
  void ExpectNamed(const std::string& mode, const std::string& read_only, const std::string& screen_line,
                   const std::string& file) {
    for (const bool discard : {false, true}) {
      SCOPED_TRACE(mode + (discard ? " >/dev/null" : ""));
      const testing::ProgramRun run = Run(mode, read_only, discard);
      EXPECT_EQ(run.exit_code, 1);
      if (!discard) {
        EXPECT_NE(run.standard_output.find(screen_line + "\n"), std::string::npos) << run.standard_output;
        EXPECT_NE(run.standard_output.find("<Hit Any Key to Exit>"), std::string::npos);
      }
      EXPECT_EQ(run.standard_error, "corvane: " + file + ": Permission denied\n");
    }
  }

  testing::TempDir root;
  std::string program;
};

TEST_F(FailureReasonsTest, AReadOnlyDirectoryIsNamedWithTheSystemsReason) {
  ExpectNamed("BW-QWK", "packet", "MESSAGES.DAT create error!", root.file("packet/MESSAGES.DAT"));
  // The board's .INF is kept in bin by then.
  ExpectNamed("REP-BW", "replies", "Unable to create BlueWave mail reply information file!",
              root.file("replies/ROP.UPI"));
  // BW-REP reads the Blue Wave replies a REP-BW run leaves.
  const testing::ProgramRun replies = Run("REP-BW", "", false);
  ASSERT_EQ(replies.exit_code, 0) << replies.standard_output << replies.standard_error;
  ExpectNamed("BW-REP", "replies", "Unable to open file: " + root.file("replies/ROP.MSG"),
              root.file("replies/ROP.MSG"));
}

}  // namespace
}  // namespace corvane
