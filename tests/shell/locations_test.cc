// HomeDir, BBS_ID and the program's copy of the packet information file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "shell/path_length.h"
#include "shell_fixture.h"
#include "testing/reply_packet_writer.h"

namespace corvane::testing {
namespace {

using LocationsTest = ShellTest;

// The base name is what follows the last slash or backslash, without its extension, cut to eight
// characters and upper-cased: "averylongname" gives "AVERYLON".
TEST_F(LocationsTest, PacketNameIsTheUpperCasedBaseNameOfArgumentOne) {
  struct NameCase {
    std::string argument;
    std::string bbs_id;
  };
  // Directories in the argument serve only to be stripped: /mail need not exist, since the .INF is
  // looked for in the configured packet directory.
  const NameCase cases[] = {
      {"bluewave", "BLUEWAVE"},
      {"/mail/Sysop.sab", "SYSOP"},
      {"C:\\MAIL\\Sysop.sab", "SYSOP"},
      {"averylongname", "AVERYLON"},
  };
  WriteConfiguration(packets.dir() + "\r\n" + replies.dir() + "\r\n");
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.argument);
    // The file is written under the expected BBS_ID, so a wrongly derived name finds nothing and
    // the run ends with 1.
    packets.Write(c.bbs_id + ".INF", "info");
    called.clear();
    ASSERT_EQ(Run({c.argument, "BW-QWK"}), 0);
    EXPECT_EQ(seen.bbs_id, c.bbs_id);
    EXPECT_EQ(seen.inf_copy_path, home.file(c.bbs_id + ".INF"));
    EXPECT_EQ(home.Read(c.bbs_id + ".INF"), "info");
  }
}

TEST_F(LocationsTest, CopyInTheProgramDirectoryIsRefreshedFromThePacket) {
  // The old text is longer than the new on purpose: a copy that overwrote the file without
  // shortening it would leave the tail of the old text behind "new".
  home.Write("BBS.INF", "an older and longer copy of the packet information");
  SetUpPacket("new");
  ASSERT_EQ(Run({"bbs", "REP-BW"}), 0);
  EXPECT_EQ(home.Read("BBS.INF"), "new");
  EXPECT_EQ(packets.Read("BBS.INF"), "new");
}

TEST_F(LocationsTest, PacketFileIsFoundWhateverTheCaseOfItsName) {
  WriteConfiguration(packets.dir() + "\r\n" + replies.dir() + "\r\n");
  // The packet has the lower-case name, but the copy must appear as BBS.INF, the spelling that
  // conversions receive in inf_copy_path.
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
  // Reading the file can't tell an untouched copy from one rewritten with the same text; the empty
  // list of created files can. It also shows that nothing was put into the store.
  EXPECT_EQ(host.created(), std::vector<std::string>{});
}

TEST_F(LocationsTest, PacketInTheProgramDirectoryIsItsOwnCopy) {
  // The packet directory and the program directory are the same here, so source and copy are one
  // file. Opening it for writing would empty it before it was read.
  WriteConfiguration(home.dir() + "\r\n" + replies.dir() + "\r\n");
  home.Write("BBS.INF", "the packet's own");
  ASSERT_EQ(Run({"bbs", "BW-QWK"}), 0);
  // Not copied onto itself; only the store gets a copy.
  EXPECT_EQ(host.created(), std::vector<std::string>{data.file("corvane/BBS.INF")});
  EXPECT_EQ(home.Read("BBS.INF"), "the packet's own");
}

// Without an .INF in the packet directory, the copy the store keeps (the archive form's)
// serves when there is none beside the configuration, and replaces the one there only when
// it is newer and of the same user: a door's callers may share one account.
TEST_F(LocationsTest, TheStoresCopyServesButNeverOverrulesAnotherUsersOne) {
  // The first two files differ only in their second entry, so a test can tell which one was kept
  // while the user stays the same. The third has the entries of the newer file but another user's
  // name, so only the name can cause its refusal.
  const std::string older = InfFile("JOHN SMITH", "Johnny", {{"1", "LOCAL"}});
  const std::string newer = InfFile("JOHN SMITH", "Johnny", {{"1", "LOCAL"}, {"7", "SEVEN"}});
  const std::string other_user = InfFile("JANE DOE", "", {{"1", "LOCAL"}, {"7", "SEVEN"}});
  // The form the store's copy takes: a plain file, a link to a file elsewhere, or a file that has
  // a second name in the same directory. With kNone the plain file is still written, but
  // XDG_DATA_HOME no longer leads to it.
  enum class Store { kFile, kLink, kSecondName, kNone };
  struct Case {
    const char* label;
    std::string beside;  // empty: none
    std::string kept;
    bool kept_is_newer = true;
    Store store = Store::kFile;
    std::string expected;  // beside the configuration afterwards; empty: none, exit 1
  };
  const Case cases[] = {
      {"none beside: the store's is copied there", "", newer, true, Store::kFile, newer},
      {"the same user's newer copy replaces the older", older, newer, true, Store::kFile, newer},
      {"an older one does not", older, newer, false, Store::kFile, older},
      {"another user's never does", older, other_user, true, Store::kFile, older},
      {"a link in the store is no copy", "", newer, true, Store::kLink, ""},
      {"a file of two names is no copy", "", newer, true, Store::kSecondName, ""},
      {"too short for the names is no copy", "", "short", true, Store::kFile, ""},
      {"no store without HOME and XDG_DATA_HOME", "", newer, true, Store::kNone, ""},
  };
  WriteConfiguration(packets.dir() + "\r\n" + replies.dir() + "\r\n");
  // One file is set back by an hour because two files written in quick succession may carry the
  // same time, which would leave open which of them is newer.
  const auto an_hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A run may copy files into either place, so both are emptied before each row; otherwise the
    // result of one row would become the input of the next. Removing what does not exist is no
    // error here.
    std::filesystem::remove_all(data.path() / "corvane");
    std::filesystem::remove(home.path() / "BBS.INF");
    data.MakeDirectory("corvane");
    if (c.store == Store::kLink) {
      data.Write("elsewhere.INF", c.kept);
      data.PlantLink("corvane/BBS.INF", data.file("elsewhere.INF"));
    } else {
      data.Write("corvane/BBS.INF", c.kept);
      if (c.store == Store::kSecondName) data.AddName("corvane/BBS.INF", "corvane/OTHER.INF");
    }
    // The explicit optional gives both branches a common type; std::nullopt and a plain string
    // have none. An empty optional takes the variable out of the environment.
    host.SetEnvironment("XDG_DATA_HOME", c.store == Store::kNone ? std::nullopt
                                                                 : std::optional<std::string>(data.path().string()));
    if (!c.beside.empty()) {
      home.Write("BBS.INF", c.beside);
      // Exactly one side is aged: the copy beside the configuration when the store's is to be
      // newer, otherwise the store's. With nothing beside it there is nothing to compare, so the
      // times are left alone.
      std::filesystem::last_write_time(c.kept_is_newer ? home.path() / "BBS.INF" : data.path() / "corvane/BBS.INF",
                                       an_hour_ago);
    }
    called.clear();
    EXPECT_EQ(Run({"bbs", "REP-BW"}), c.expected.empty() ? 1 : 0);
    if (c.expected.empty()) {
      // A refused copy must leave no file behind, not even an empty one, since a later run would
      // take it for an older copy.
      EXPECT_FALSE(home.Exists("BBS.INF"));
      EXPECT_TRUE(called.empty());
    } else {
      EXPECT_EQ(home.Read("BBS.INF"), c.expected);
      EXPECT_EQ(called, std::vector<std::string>{"REP-BW"});
    }
  }
}

TEST_F(LocationsTest, NoInformationFileAnywhereEndsSilentlyOnScreenInEveryMode) {
  WriteConfiguration(packets.dir() + "\r\n" + replies.dir() + "\r\n");
  const std::string said =
      "corvane: no BBS.INF in " + packets.dir() + " or " + home.dir() + "\n";
  std::string expected_error;
  // An unknown mode ends the same way as the others, since the .INF is looked for before the mode
  // is judged. QWK-BW is left out because it runs without an .INF.
  for (const char* mode : {"BW-QWK", "BW-REP", "REP-BW", "unknown"}) {
    SCOPED_TRACE(mode);
    // events is cleared for each mode, but the host's standard error keeps growing, so
    // expected_error gains one line per run and is compared once after the loop.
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
  // Only the creation of the copy fails; the configuration and the packet's own file can be read.
  // Unlike a missing configuration, this end asks for no key.
  host.FailCreate(home.file("BBS.INF"), kDosAccessDenied);
  EXPECT_EQ(Run({"bbs", "BW-QWK"}), 1);
  EXPECT_EQ(console.output(), "Unable to open " + home.file("BBS.INF") + "\r\n");
  EXPECT_EQ(console.keys_read(), 0);
  EXPECT_TRUE(called.empty());
}

TEST_F(LocationsTest, HomeDirIsTheProgramsDirectory) {
  SetUpPacket();
  // SetUpPacket leaves the configuration as corvane.CFG, while this program path yields
  // CORVANE.CFG. The conversion is given the derived spelling, not the one on disk.
  host.SetProgramPath(home.dir() + "CORVANE.EXE");
  ASSERT_EQ(Run({"bbs", "BW-QWK"}), 0) << console.output();
  EXPECT_EQ(seen.cfg_path, home.file("CORVANE.CFG"));  // found as corvane.CFG
  EXPECT_EQ(seen.home_dir, home.dir());
  EXPECT_EQ(seen.inf_copy_path, home.file("BBS.INF"));
}

TEST_F(LocationsTest, ProgramInTheRootDirectoryLooksThere) {
  // No temporary directory can stand in for the root, so the name is one that should not exist
  // there. The message must show a single slash: the directory part of this path is the separator
  // itself.
  host.SetProgramPath("/corvane-no-such-program");
  EXPECT_EQ(Run({"bbs", "BW-QWK"}), 1);
  EXPECT_EQ(console.output(),
            "Unable to open Corvane configuration file: /corvane-no-such-program.CFG\r\n" +
                std::string(kPrompt));
}

}  // namespace
}  // namespace corvane::testing
