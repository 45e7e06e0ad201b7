// HomeDir, BBS_ID and the program's copy of the packet information file.
#include <gtest/gtest.h>

#include "shell/path_length.h"
#include "shell_fixture.h"

namespace corvane::testing {
namespace {

using LocationsTest = ShellTest;

// These tests run the shell on temporary home, packet and reply directories and look at what the
// conversion receives in seen. Before a conversion starts, the packet's .INF is copied beside the
// program; an older copy there serves when the packet has none, and without either the run ends.
// The host's list of created files tells a skipped copy from one that wrote the same bytes.
TEST_F(LocationsTest, PacketNameIsTheUpperCasedBaseNameOfArgumentOne) {
  struct NameCase {
    std::string argument;
    std::string bbs_id;
  };
  // Both kinds of slash end the directory part, the extension is dropped, and the name is cut to
  // eight characters, so averylongname gives AVERYLON.
  const NameCase cases[] = {
      {"bluewave", "BLUEWAVE"},
      {"/mail/Sysop.sab", "SYSOP"},
      {"C:\\MAIL\\Sysop.sab", "SYSOP"},
      {"averylongname", "AVERYLON"},
  };
  WriteConfiguration(packets.dir() + "\r\n" + replies.dir() + "\r\n");
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.argument);
    packets.Write(c.bbs_id + ".INF", "info");
    called.clear();
    ASSERT_EQ(Run({c.argument, "BW-QWK"}), 0);
    EXPECT_EQ(seen.bbs_id, c.bbs_id);
    EXPECT_EQ(seen.inf_copy_path, home.file(c.bbs_id + ".INF"));
    EXPECT_EQ(home.Read(c.bbs_id + ".INF"), "info");
  }
}

TEST_F(LocationsTest, CopyInTheProgramDirectoryIsRefreshedFromThePacket) {
  // Longer than the new text on purpose: a copy that overwrote without truncating would leave the
  // old tail after "new".
  home.Write("BBS.INF", "an older and longer copy of the packet information");
  SetUpPacket("new");
  ASSERT_EQ(Run({"bbs", "REP-BW"}), 0);
  EXPECT_EQ(home.Read("BBS.INF"), "new");
  EXPECT_EQ(packets.Read("BBS.INF"), "new");
}

TEST_F(LocationsTest, PacketFileIsFoundWhateverTheCaseOfItsName) {
  WriteConfiguration(packets.dir() + "\r\n" + replies.dir() + "\r\n");
  packets.Write("bbs.inf", "lower-case name");
  ASSERT_EQ(Run({"bbs", "BW-REP"}), 0);
  EXPECT_EQ(home.Read("BBS.INF"), "lower-case name");
}

TEST_F(LocationsTest, OlderCopyServesWhenThePacketHasNone) {
  WriteConfiguration(packets.dir() + "\r\n" + replies.dir() + "\r\n");
  home.Write("BBS.INF", "older copy");
  ASSERT_EQ(Run({"bbs", "BW-REP"}), 0);
  EXPECT_EQ(called, std::vector<std::string>{"BW-REP"});
  EXPECT_EQ(home.Read("BBS.INF"), "older copy");
  EXPECT_EQ(host.created(), std::vector<std::string>{});
}

TEST_F(LocationsTest, PacketInTheProgramDirectoryIsItsOwnCopy) {
  WriteConfiguration(home.dir() + "\r\n" + replies.dir() + "\r\n");
  // Source and copy are the same file here, so creating the copy would empty the packet's own file
  // before it was read.
  home.Write("BBS.INF", "the packet's own");
  ASSERT_EQ(Run({"bbs", "BW-QWK"}), 0);
  EXPECT_EQ(host.created(), std::vector<std::string>{});  // not copied onto itself
  EXPECT_EQ(home.Read("BBS.INF"), "the packet's own");
}

TEST_F(LocationsTest, NoInformationFileAnywhereEndsSilentlyOnScreenInEveryMode) {
  WriteConfiguration(packets.dir() + "\r\n" + replies.dir() + "\r\n");
  const std::string said =
      "corvane: no BBS.INF in " + packets.dir() + " or " + home.dir() + "\n";
  std::string expected_error;
  // The unknown mode ends just like the others, so the information file is looked for before the
  // mode is judged. Standard error gathers over all four runs, hence the growing expected text,
  // while events is cleared for each.
  for (const char* mode : {"BW-QWK", "BW-REP", "REP-BW", "unknown"}) {
    SCOPED_TRACE(mode);
    events.clear();
    EXPECT_EQ(Run({"bbs", mode}), 1);
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(console.keys_read(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"draw", "restore failed", "stderr"}));
    expected_error += said;
  }
  EXPECT_TRUE(called.empty());
  EXPECT_EQ(host.standard_error(), expected_error);
}

TEST_F(LocationsTest, CopyThatCannotBeMadeEndsWithItsMessageAndNoPrompt) {
  SetUpPacket();
  // The packet's file is present and readable; only creating the copy fails.
  host.FailCreate(home.file("BBS.INF"), kDosAccessDenied);
  EXPECT_EQ(Run({"bbs", "BW-QWK"}), 1);
  EXPECT_EQ(console.output(), "Unable to open " + home.file("BBS.INF") + "\r\n");
  EXPECT_EQ(console.keys_read(), 0);
  EXPECT_TRUE(called.empty());
}

TEST_F(LocationsTest, HomeDirIsTheProgramsDirectory) {
  SetUpPacket();
  // The name is appended directly because home.dir() ends in a separator. The file on the disk is
  // corvane.CFG, yet cfg_path keeps the spelling derived from the program path.
  host.SetProgramPath(home.dir() + "CORVANE.EXE");
  ASSERT_EQ(Run({"bbs", "BW-QWK"}), 0) << console.output();
  EXPECT_EQ(seen.cfg_path, home.file("CORVANE.CFG"));  // found as corvane.CFG
  EXPECT_EQ(seen.home_dir, home.dir());
  EXPECT_EQ(seen.inf_copy_path, home.file("BBS.INF"));
}

TEST_F(LocationsTest, ProgramInTheRootDirectoryLooksThere) {
  // The directory of this path must come out as "/" and not as an empty string. The unlikely name
  // keeps a real file in the root from being found.
  host.SetProgramPath("/corvane-no-such-program");
  EXPECT_EQ(Run({"bbs", "BW-QWK"}), 1);
  EXPECT_EQ(console.output(),
            "Unable to open Corvane configuration file: /corvane-no-such-program.CFG\r\n" +
                std::string(kPrompt));
}

}  // namespace
}  // namespace corvane::testing
