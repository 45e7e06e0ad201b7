/*
 * Drives the BW-REP conversion end to end on real files and checks the packet's bytes, the console
 * text and which reply files remain. A test writes a reply set into the reply directory, runs the
 * conversion through Convert() or ExpectFailure(), then reads BBS.MSG back. The .UPI comes first
 * as the source of replies, and a .UPL alone is the second route, with its own rules for
 * conferences and line ends. Failure tests run on a sibling runtime that shares the directory but
 * has its own host faults and console, so a later healthy run can go on from what the faulty one
 * left.
 */
#include "modes/bw_rep/run_blue_wave_to_rep.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "formats/qwk_message.h"
#include "testing/qwk_packet_reader.h"
#include "testing/reply_packet_writer.h"
#include "testing/reply_run.h"

namespace corvane {
namespace {

using testing::BlueWaveReply;

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

// Sets the exact width, so it cuts as well as pads: Padded("2", 6) is "2" and five blanks, but a
// text longer than the width loses its end without notice.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

class BlueWaveToRepTest : public testing::ReplyRunTest {
 protected:
  int Convert() { return Run(RunBlueWaveToRep); }

  // The packet's first 128-byte block. A packet equal to this block alone holds no message.
  std::string BlockOne() const { return Padded("BBS", 128); }
  std::string PacketPath() const { return reply.file("BBS.MSG"); }

  // A failed run leaves every reply file as it was.
  void ExpectFailure(const std::string& message, testing::FaultRuntime* faulty = nullptr) {
    // The console checked below must belong to the runtime that ran, since a sibling's messages do
    // not reach run.console.
    testing::FaultRuntime& used = faulty ? *faulty : run;
    // Taken before the run, so a test must have its whole reply set on disk before it calls this.
    std::vector<std::string> before = ReplyFiles();
    EXPECT_EQ(Run(RunBlueWaveToRep, &used.rt), kExitFailure);
    EXPECT_EQ(used.console.output(), Reported(message));
    EXPECT_EQ(ReplyFiles(), before);
  }

  // Every file but the packet, with its contents.
  std::vector<std::string> ReplyFiles() const {
    // Only the exact name BBS.MSG is left out. Numbered copies such as BBS.MSG.1 are compared, so
    // a failed run that left one behind would show; the packet itself needs its own check in the
    // test.
    std::vector<std::string> files;
    for (const std::string& name : reply.List())
      if (name != "BBS.MSG" && reply.ReadRegular(name))
        files.push_back(name + "=" + reply.Read(name));
    return files;
  }

  // Lets a loop start its next case from an empty reply directory and a silent console. The home
  // directory, the clock and the time zone keep what the test set.
  void Reset() {
    for (const std::string& name : reply.List()) reply.Remove(name);
    run.console.clear();
  }

  // Resets first, so it can be called in a loop. The exit code is checked with EXPECT because
  // ASSERT cannot be used in a function that returns a value; callers therefore assert the message
  // count before they index the result.
  std::vector<testing::QwkMessageRead> ConvertOne(const BlueWaveReply& one) {
    Reset();
    testing::WriteUpiReplySet(reply, "BBS", {one});
    EXPECT_EQ(Convert(), kExitSuccess);
    return testing::ReadQwkMessages(reply.Read("BBS.MSG"));
  }
};

TEST_F(BlueWaveToRepTest, MissingReplyInformation) {
  ExpectFailure("Unable to read BlueWave mail reply information file!");
  EXPECT_TRUE(reply.List().empty()) << "a failed run leaves no packet";
}

// An empty file, 55 zero bytes and 238 zero bytes all count as having no replies. The run succeeds
// silently, writes a packet of block one only and deletes neither the .UPI nor the .UPL.
TEST_F(BlueWaveToRepTest, ReplyInformationWithoutRecordsEndsAtOnce) {
  for (std::size_t size : {0u, 55u, 55u + 183u}) {
    Reset();
    reply.Write("BBS.UPI", std::string(size, '\0'));
    reply.Write("BBS.UPL", "kept");
    EXPECT_EQ(Convert(), kExitSuccess);
    EXPECT_EQ(run.console.output(), "");
    EXPECT_EQ(reply.Read("BBS.MSG"), BlockOne());
    EXPECT_EQ(reply.Read("BBS.UPI").size(), size);
    EXPECT_EQ(reply.Read("BBS.UPL"), "kept");
  }
}

TEST_F(BlueWaveToRepTest, UpiCutInsideARecordIsRefusedAndKept) {
  // Converting the whole records and deleting the .UPI would drop the records of the
  // replies after the cut.
  BlueWaveReply second;
  second.file_name = "7.001";
  testing::WriteUpiReplySet(reply, "BBS", {BlueWaveReply{}, second});
  // Replaces the .UPI just written by the same two whole records plus 100 stray bytes. Both reply
  // texts are on disk from the line before, so the cut is what the run has to refuse.
  reply.Write("BBS.UPI", testing::UpiFile({BlueWaveReply{}, second}) + std::string(100, 'z'));
  ExpectFailure("BlueWave mail reply information file is cut short!");
}

TEST_F(BlueWaveToRepTest, AnEarlierPacketIsNeverReplacedUnsent) {
  const std::string earlier = BlockOne() + std::string(256, 'R');
  reply.Write("BBS.MSG", earlier);
  ExpectFailure("Unable to read BlueWave mail reply information file!");
  EXPECT_EQ(reply.Read("BBS.MSG"), earlier);
  // Second case: a .UPI with nothing to send succeeds. With no packet there it would write block
  // one alone, but here that must not overwrite the 384 bytes of the earlier one.
  Reset();
  reply.Write("BBS.MSG", earlier);
  reply.Write("BBS.UPI", std::string(55, '\0'));
  EXPECT_EQ(Convert(), kExitSuccess);
  EXPECT_EQ(reply.Read("BBS.MSG"), earlier);

  // With replies to send, the earlier packet is kept under the lowest free number.
  Reset();
  // Numbers 1 and 3 are taken, so the earlier packet must become BBS.MSG.2. Counting on from the
  // highest number would miss the gap.
  reply.Write("BBS.MSG", earlier);
  reply.Write("BBS.MSG.1", "a kept packet");
  reply.Write("bbs.msg.3", "another");
  testing::WriteUpiReplySet(reply, "BBS", {BlueWaveReply{}});
  EXPECT_EQ(Convert(), kExitSuccess);
  EXPECT_EQ(run.console.output(),
            "Earlier " + PacketPath() + " kept as " + PacketPath() + ".2\r\n");
  EXPECT_EQ(reply.Read("BBS.MSG.2"), earlier);
  EXPECT_EQ(reply.Read("BBS.MSG.1"), "a kept packet");
  EXPECT_EQ(testing::ReadQwkMessages(reply.Read("BBS.MSG")).size(), 1u);
  EXPECT_EQ(reply.List(), (std::vector<std::string>{"BBS.MSG", "BBS.MSG.1", "BBS.MSG.2", "bbs.msg.3"}));
}

TEST_F(BlueWaveToRepTest, AnEarlierPacketKeepsItsNameWhenTheNewOneCannotGoInPlace) {
  const std::string earlier = BlockOne() + std::string(256, 'R');
  reply.Write("BBS.MSG", earlier);
  testing::WriteUpiReplySet(reply, "BBS", {BlueWaveReply{}});
  testing::FaultRuntime faulty = run.Sibling();
  // The failure comes when the finished packet is to take its final name, after the point where an
  // earlier packet has to make way. The snapshot in ExpectFailure also shows that no BBS.MSG.1
  // stays behind.
  faulty.host.FailRename("BBS.MSG", 39);  // disk full
  ExpectFailure("Unable to write reply to file: " + PacketPath(), &faulty);
  EXPECT_EQ(reply.Read("BBS.MSG"), earlier);
}

TEST_F(BlueWaveToRepTest, AFileTheDirectoryWillNotLetGoIsRefusedBeforeAnyOutputGoesInPlace) {
  // Left in place, the reply would be converted again by the next run and posted twice.
  for (const char* denied : {"1.002", "BBS.UPI", "BBS.UPL"}) {
    SCOPED_TRACE(denied);
    BlueWaveReply second;
    second.file_name = "1.002";
    testing::WriteUpiReplySet(reply, "BBS", {BlueWaveReply{}, second});
    testing::FaultRuntime faulty = run.Sibling();
    // This refusal can be noticed ahead of the commit, unlike the FailDelete of the next test,
    // which strikes only when the deletion is carried out. Hence no BBS.MSG may exist afterwards.
    faulty.host.DenyDeletion(denied);
    ExpectFailure("Unable to delete: " + reply.file(denied) + " (ACCESS DENIED)", &faulty);
    EXPECT_FALSE(reply.Exists("BBS.MSG"));
  }
}

// Once the packet is in place the run can no longer be undone, only completed. The .corvane-commit
// file left in the directory carries the open deletions over to the next run.
TEST_F(BlueWaveToRepTest, ADeletionThatFailsInTheCommitIsFinishedByTheNextRun) {
  BlueWaveReply second;
  second.file_name = "1.002";
  testing::WriteUpiReplySet(reply, "BBS", {BlueWaveReply{}, second});
  testing::FaultRuntime faulty = run.Sibling();
  faulty.host.FailDelete("1.002", kDosAccessDenied);
  EXPECT_EQ(Run(RunBlueWaveToRep, &faulty.rt), kExitFailure);
  EXPECT_EQ(faulty.console.output(),
            Reported("Unable to delete: " + reply.file("1.002") + " (ACCESS DENIED)"));
  // The texts go first: the .UPI and .UPL are still there, naming a text already gone,
  // so no run converts them again.
  EXPECT_EQ(reply.List(), (std::vector<std::string>{".corvane-commit", "1.002", "BBS.MSG",
                                                    "BBS.UPI", "BBS.UPL"}));
  // The second run deletes the remaining files first and then finds no reply information, so it
  // ends in failure as with an empty directory. Both replies are in the packet all the same.
  EXPECT_EQ(Convert(), kExitFailure);
  // rfind with start position 0 tests for a prefix: the notice about the finished commit has to
  // come before the message of the run's own failure.
  EXPECT_EQ(run.console.output().rfind("Finished the commit of an interrupted run in " +
                                           reply.dir() + "\r\n",
                                       0),
            0u)
      << run.console.output();
  EXPECT_EQ(reply.List(), std::vector<std::string>{"BBS.MSG"});
  EXPECT_EQ(testing::ReadQwkMessages(reply.Read("BBS.MSG")).size(), 2u);
}

TEST_F(BlueWaveToRepTest, UploadFileCutInsideARecordIsRefusedAndKept) {
  BlueWaveReply second;
  second.file_name = "7.001";
  testing::WriteUplOnlyReplySet(reply, "BBS", {BlueWaveReply{}, second});
  reply.Write("BBS.UPL", testing::UplFile({BlueWaveReply{}, second}) + std::string(100, 'z'));
  ExpectFailure("BlueWave mail upload information file is cut short!");
}

TEST_F(BlueWaveToRepTest, EveryHeaderByteOfAReply) {
  BlueWaveReply one;
  one.from = "Bob";
  // Longer than the 25 bytes of the packet's field, as is the subject below, so both must be cut
  // without running into the next field.
  one.to = std::string(36, 'T');  // no NUL: its first 25 bytes
  one.subject = "Re: the meeting on Tuesday afternoon";
  one.unix_time = 31536000;
  one.file_name = "12.001";
  one.text = "Hello\r\nWorld\r\n";
  testing::WriteUpiReplySet(reply, "BBS", {one});
  // Shares the conference number of the listed reply but has no record, so it must be neither
  // converted nor deleted.
  reply.Write("12.002", "not listed");
  EXPECT_EQ(Convert(), kExitSuccess);

  // Offsets: status 0, number 1, date and time 8, To 21, From 46, subject 71, reference 108, block
  // count 116, then \xE1 at 122 and the binary conference at 123. The count 2 is the header plus
  // one text block. 31536000 is midnight UTC on 1 January 1971, which is 19:00 the evening before
  // at five hours west. The last literal needs its length of 5 because it holds NULs.
  std::string header = " 12     12-31-7019:00" + std::string(25, 'T') + Padded("Bob", 25) +
                       "Re: the meeting on Tuesd" + "a" + Blanks(12) + Blanks(8) +
                       Padded("2", 6) + "\xE1" + std::string("\x0C\x00\x00\x00 ", 5);
  ASSERT_EQ(header.size(), 128u);
  EXPECT_EQ(reply.Read("BBS.MSG"),
            BlockOne() + header + "Hello\xE3World\xE3" + Blanks(116));
  EXPECT_EQ(reply.List(), (std::vector<std::string>{"12.002", "BBS.MSG"}));
}

// In a .UPI reply a CR ends the line and becomes \xE3, and an LF right after it is dropped. So
// "a\r\r\nb\n\r" gives two ends after "a", keeps the LF after "b" and ends once more.
TEST_F(BlueWaveToRepTest, LineEndsAndBlockCounts) {
  struct Case {
    std::string text;
    std::string qwk;  // before the blank padding
    // Counts the header block too: 128 bytes of text need 1 + 1 = 2, 129 need 1 + 2 = 3, and 70000
    // need 1 + 547 = 548.
    std::size_t blocks;
  };
  // The literals are split after \xE3 where a "b" follows, because "b" is a hex digit and would
  // otherwise be read as part of the escape.
  const Case cases[] = {
      {"Hello\r\nWorld\r\n", "Hello\xE3World\xE3", 2},
      {"a\nb", "a\nb", 2},  // a lone LF stays
      {"a\rb\r", "a\xE3" "b\xE3", 2},
      {"a\r\r\nb\n\r", "a\xE3\xE3" "b\n\xE3", 2},
      {std::string(128, 'x'), std::string(128, 'x'), 2},
      {std::string(129, 'x'), std::string(129, 'x'), 3},
      {std::string(70000, 'x'), std::string(70000, 'x'), 548},  // beyond 64 KB, whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    BlueWaveReply one;
    one.text = c.text;
    std::vector<testing::QwkMessageRead> messages = ConvertOne(one);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Field(116, 6), Padded(std::to_string(c.blocks), 6));
    EXPECT_EQ(messages[0].text, Padded(c.qwk, (c.blocks - 1) * 128));
  }
}

TEST_F(BlueWaveToRepTest, PrivateFlagsAndNames) {
  struct Case {
    std::uint16_t flags;
    char status;
  };
  // Either of the bits 0x0001 and 0x0040 gives the '*' status: 3 and 0x0240 have one of them
  // beside another bit, while 512 and 0x4000 have neither and stay blank.
  const Case cases[] = {{1, '*'}, {3, '*'}, {512, ' '}, {0x0240, '*'}, {0x0040, '*'}, {0x4000, ' '}};
  for (const Case& c : cases) {
    BlueWaveReply one;
    one.reply_flags = c.flags;
    // The largest number the 16-bit conference word can hold. It must come out whole both as
    // digits in the header's text and in the binary field.
    one.file_name = "65535.001";
    std::vector<testing::QwkMessageRead> messages = ConvertOne(one);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].header.bytes[0], c.status) << c.flags;
    EXPECT_EQ(messages[0].Field(1, 7), "65535  ");
    EXPECT_EQ(messages[0].header.Word(qwk::kConference), 65535);
  }
}

TEST_F(BlueWaveToRepTest, DatesOfTheReplies) {
  struct Case {
    std::int32_t unix_time;
    const char* tz;
    const char* date_time;
  };
  // Seconds are dropped, not rounded: 31536030 is 19:00:30 and shows 19:00. 1768491030 is 15:30:30
  // UTC, so Berlin in winter shows 16:30 and Kolkata, five and a half hours ahead, 21:00.
  const Case cases[] = {
      {31536000, testing::kFiveHoursWest, "12-31-7019:00"},
      {31536030, "EST5EDT", "12-31-7019:00"},
      {1784125830, "EST5EDT", "07-15-2610:30"},  // summer time: four hours west
      {1768491030, "Europe/Berlin", "01-15-2616:30"},
      {1784125830, "Europe/Berlin", "07-15-2616:30"},
      {1768491030, "Asia/Kolkata", "01-15-2621:00"},
      {2147483647, "UTC", "01-19-3803:14"},
      {2147483647, "Pacific/Kiritimati", "01-19-3817:14"},
      // Times without a local date get the time of the conversion.
      {-1, testing::kFiveHoursWest, "03-04-2605:06"},
      {0, testing::kFiveHoursWest, "03-04-2605:06"},
  };
  // Gives the fallback rows a known answer. The clock is taken as local time already: 05:06
  // appears unshifted although the zone of those rows lies five hours west.
  run.host.SetNow({2026, 3, 4, 5, 6, 7});
  for (const Case& c : cases) {
    zone.Set(c.tz);
    BlueWaveReply one;
    one.unix_time = c.unix_time;
    std::vector<testing::QwkMessageRead> messages = ConvertOne(one);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Field(8, 13), c.date_time) << c.unix_time << " " << c.tz;
  }
}

TEST_F(BlueWaveToRepTest, ReplyTextsThatCannotBeRead) {
  struct Case {
    const char* file_name;
    const char* contents;  // nullptr: no such file in ReplyDir
    const char* message;
  };
  // Names with a directory part are refused even where they would find a file.
  const Case cases[] = {
      {"1.002", nullptr, "Unable to open file: "},
      {"1.002", "", "Read error on: "},
      {"sub/1.002", nullptr, "Unable to open file: "},
      {"sub\\1.002", nullptr, "Unable to open file: "},
      {"sub/../x", nullptr, "Unable to open file: "},
      {"", nullptr, "Unable to open file: "},
      {"..", nullptr, "Unable to open file: "},
      {"1.001", nullptr, "Unable to open file: "},  // listed twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    Reset();
    BlueWaveReply first;
    BlueWaveReply second;
    second.file_name = c.file_name;
    // Writes the text of the first reply only. The .UPI is then replaced by one that lists both,
    // so the second name leads to a file only if the case or the decoys below put one there.
    testing::WriteUpiReplySet(reply, "BBS", {first});
    reply.Write("BBS.UPI", testing::UpiFile({first, second}));
    // This file and sub/1.002 are what the names with a directory part would reach, so those cases
    // fail because of the name and not for want of a file.
    reply.Write("x", "plain file");
    reply.MakeDirectory("sub");
    reply.Write("sub/1.002", "inside a directory");
    // An empty string is not nullptr: the file is then created with no bytes, and reading it must
    // count as an error instead of giving an empty message.
    if (c.contents) reply.Write(c.file_name, c.contents);
    // The first reply is readable in these cases, yet nothing is converted or deleted: one bad
    // record refuses the whole set.
    ExpectFailure(c.message + reply.dir() + c.file_name);
    EXPECT_EQ(reply.Read("sub/1.002"), "inside a directory");
  }
}

// The file layer drops trailing blanks and control bytes of a name it deletes, so such a
// name would read one file and delete another.
TEST_F(BlueWaveToRepTest, ANameWithTrailingBlanksIsRefused) {
  // The message shows a control byte of the name as \xNN.
  const std::pair<const char*, const char*> cases[] = {
      {"1.002 ", "1.002 "}, {"1.002\t", "1.002\\x09"}, {" ", " "}};
  for (const auto& [name, shown] : cases) {
    SCOPED_TRACE(name);
    Reset();
    BlueWaveReply one;
    one.file_name = name;
    one.text = "the listed reply";
    // Puts a readable text under the very name in the record, blanks included, so the refusal can
    // only come from the name itself.
    testing::WriteUpiReplySet(reply, "BBS", {one});
    // The file that a deletion of "1.002 " would really hit. The comparison in ExpectFailure shows
    // that it is still there with its contents.
    reply.Write("1.002", "another reply");
    ExpectFailure("Unable to open file: " + reply.dir() + shown);
  }
}

// A record naming the packet itself (in any letter case) must not make the run read the
// packet as a reply and then delete it with the reply files.
TEST_F(BlueWaveToRepTest, ThePacketIsNoReplyText) {
  const std::string earlier = BlockOne() + std::string(256, 'R');
  for (bool upl_only : {false, true}) {
    for (bool earlier_packet : {false, true}) {
      for (const char* name : {"BBS.MSG", "bbs.msg"}) {
        SCOPED_TRACE(std::string(name) + (upl_only ? " .UPL" : " .UPI") +
                     (earlier_packet ? " earlier packet" : ""));
        Reset();
        BlueWaveReply one;
        one.file_name = name;
        one.text = "";
        if (upl_only)
          reply.Write("BBS.UPL", testing::UplFile({one}));
        else
          reply.Write("BBS.UPI", testing::UpiFile({one}));
        if (earlier_packet) reply.Write("BBS.MSG", earlier);
        // Named as the file is on disk (no packet is there when none was before the run). A
        // fresh host each time: its name cache may not see files changed within one tick.
        testing::FaultRuntime fresh = run.Sibling();
        // With a packet on disk the message uses the disk's spelling, so a record saying bbs.msg
        // is reported as BBS.MSG. Without one the record's own spelling is shown.
        ExpectFailure("Unable to open file: " + reply.dir() + (earlier_packet ? "BBS.MSG" : name),
                      &fresh);
        if (earlier_packet) EXPECT_EQ(reply.Read("BBS.MSG"), earlier);
        else EXPECT_FALSE(reply.Exists("BBS.MSG"));
      }
    }
  }
}

TEST_F(BlueWaveToRepTest, TextBeyondTheLargestMessage) {
  BlueWaveReply one;
  // One byte more than 32767 text blocks hold: 4194177 bytes would need 32768 of them. The text is
  // refused as a whole, not cut.
  one.text = std::string(32767 * 128 + 1, 'x');
  testing::WriteUpiReplySet(reply, "BBS", {one});
  ExpectFailure("Reply text too long: " + reply.file("1.001"));
}

TEST_F(BlueWaveToRepTest, PacketThatCannotBeWritten) {
  struct Case {
    const char* name;
    bool directory;  // else a full disk
    const char* message;
  };
  // A directory in the packet's place fails when it is opened. A disk with no room at all fails on
  // block one, and the message for that differs from the one for a reply that does not fit.
  const Case cases[] = {{"BBS.MSG", true, "Unable to open file: "},
                        {"BBS.MSG", false, "Unable to write to file: "}};
  for (const Case& c : cases) {
    Reset();
    testing::WriteUpiReplySet(reply, "BBS", {BlueWaveReply{}});
    testing::FaultRuntime faulty = run.Sibling();
    if (c.directory)
      reply.MakeDirectory(c.name);
    else
      faulty.host.ShortWritesAfter(c.name, 0);
    ExpectFailure(c.message + PacketPath(), &faulty);
  }
}

TEST_F(BlueWaveToRepTest, FullDiskBeforeTheEndKeepsEveryReply) {
  struct Case {
    std::uint64_t after;
    std::size_t second_text;
  };
  // A message that does not fit shows at once (a long text) or when the packet is flushed.
  const Case cases[] = {{128, 10}, {128 + 256, 70000}};
  for (const Case& c : cases) {
    Reset();
    BlueWaveReply second;
    second.file_name = "1.002";
    second.text = std::string(c.second_text, 'x');
    testing::WriteUpiReplySet(reply, "BBS", {BlueWaveReply{}, second});
    testing::FaultRuntime faulty = run.Sibling();
    faulty.host.ShortWritesAfter("BBS.MSG", c.after);
    ExpectFailure("Unable to write reply to file: " + PacketPath(), &faulty);
  }
}

// With only a .UPL, the conference comes from looking up the record's area tag. If the tag is
// unknown, the digits of the text file's name are used.
TEST_F(BlueWaveToRepTest, UploadFileWhenThereIsNoReplyInformation) {
  BlueWaveReply to_fido;
  to_fido.area = "fido_12";
  to_fido.attribute = 0x0002 | 0x0020;
  to_fido.reply_to = 4711;
  to_fido.subject = "A subject longer than twenty-five";
  BlueWaveReply held;
  held.area = "LOCAL";
  // 0x0001 makes the record inactive: it gives no message, so four records yield three, and its
  // text 00001.MSG stays on disk.
  held.attribute = 0x0001;
  BlueWaveReply unknown_area;
  unknown_area.area = "NOWHERE";
  BlueWaveReply seven;
  seven.area = "Seven";
  seven.unix_time = 1768491030;
  auto replies = testing::Level3Replies({to_fido, held, unknown_area, seven},
                                        {{"Hi Bob,", "", "yes."}, {"held"}, {"x"}, {"seven"}});
  testing::WriteUplOnlyReplySet(reply, "BBS", replies);
  EXPECT_EQ(Convert(), kExitSuccess);

  std::vector<testing::QwkMessageRead> messages = testing::ReadQwkMessages(reply.Read("BBS.MSG"));
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].Field(0, 8), "*12     ");
  EXPECT_EQ(messages[0].Field(71, 25), "A subject longer than twe");
  EXPECT_EQ(messages[0].Field(108, 8), "4711    ");
  EXPECT_EQ(messages[0].text, Padded("Hi Bob,\xE3\xE3yes.\xE3 \xE3", 128));
  // No area of that tag: the digits of 00002.MSG.
  EXPECT_EQ(messages[1].Field(0, 8), " 2      ");
  EXPECT_EQ(messages[1].Field(108, 8), Blanks(8));
  EXPECT_EQ(messages[2].Field(0, 8), " 7      ");
  EXPECT_EQ(messages[2].Field(8, 13), "01-15-2610:30");
  EXPECT_EQ(messages[2].Field(21, 25), Padded("All", 25));
  EXPECT_EQ(messages[2].Field(46, 25), Padded("John Smith", 25));
  // The held reply's text is not ours to delete.
  EXPECT_EQ(reply.List(), (std::vector<std::string>{"00001.MSG", "BBS.MSG"}));
}

TEST_F(BlueWaveToRepTest, UploadFileAreaWithJunkAfterTheNulOfItsNumber) {
  using namespace std::string_literals;
  // The s suffix keeps the NUL and the bytes after it; a plain literal would end at the NUL and
  // the junk would never reach the file. The number has to be read up to the NUL, as 2.
  home.Write("BBS.INF", testing::InfFile("JOHN SMITH", "", {{"2\0\xfd+Y4"s, "TWO"}}));
  BlueWaveReply to_two;
  to_two.area = "TWO";
  testing::WriteUplOnlyReplySet(reply, "BBS", testing::Level3Replies({to_two}, {{"hi"}}));
  EXPECT_EQ(Convert(), kExitSuccess);
  std::vector<testing::QwkMessageRead> messages = testing::ReadQwkMessages(reply.Read("BBS.MSG"));
  ASSERT_EQ(messages.size(), 1u);
  // The reply's text is 00000.MSG, so a failed lookup would give conference 0. Only a tag that was
  // found gives 2.
  EXPECT_EQ(messages[0].header.Word(qwk::kConference), 2);
  EXPECT_EQ(messages[0].Field(0, 8), " 2      ");
}

// The echo tags of a copy whose records are of declared lengths; one whose size does not
// fit them gives no tag, as a copy that cannot be read: the conference of the text file's
// name (00000.MSG) is taken.
TEST_F(BlueWaveToRepTest, UploadFileAreaFromACopyOfDeclaredRecordLengths) {
  // TWO is the second area, so it is found only if the reader steps over the first one by the
  // declared length and not by a fixed one.
  const std::string inf = testing::InfFile("JOHN SMITH", "", {{"7", "SEVEN"}, {"2", "TWO"}},
                                           {1400, 100, 20, 200});
  struct Case {
    std::string inf;
    std::uint16_t conference;
  };
  for (const Case& c : {Case{inf, 2}, Case{inf + "x", 0}}) {
    home.Write("BBS.INF", c.inf);
    BlueWaveReply to_two;
    to_two.area = "TWO";
    testing::WriteUplOnlyReplySet(reply, "BBS", testing::Level3Replies({to_two}, {{"hi"}}));
    EXPECT_EQ(Convert(), kExitSuccess);
    std::vector<testing::QwkMessageRead> messages = testing::ReadQwkMessages(reply.Read("BBS.MSG"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].header.Word(qwk::kConference), c.conference) << c.inf.size();
    // Otherwise the next round would find this packet as an earlier one and keep it under a
    // numbered name.
    reply.Remove("BBS.MSG");
  }
}

TEST_F(BlueWaveToRepTest, UploadFileLineEnds) {
  BlueWaveReply one;
  one.file_name = "1.001";
  // Unlike in a .UPI reply, a lone LF ends a line here too. CR LF is one end, LF CR is two, and
  // the last line gets no end of its own.
  one.text = "a\r\nb\rc\nd\n\re";
  testing::WriteUplOnlyReplySet(reply, "BBS", {one});
  EXPECT_EQ(Convert(), kExitSuccess);
  std::vector<testing::QwkMessageRead> messages = testing::ReadQwkMessages(reply.Read("BBS.MSG"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, Padded("a\xE3" "b\xE3" "c\xE3" "d\xE3\xE3" "e", 128));
}

TEST_F(BlueWaveToRepTest, UploadFileLayouts) {
  struct Case {
    const char* name;
    std::string upl;
    bool converts;
  };
  BlueWaveReply one;
  // The two numbers are the stated lengths of the header and of a record. 220 is the shortest
  // record taken and 219 is refused; longer ones are stepped over by their stated length. A header
  // of only 200 bytes fails whether the file is cut there or merely states that length.
  const Case cases[] = {
      {"stated lengths 0 mean 256 and 320", testing::UplFile({one}, 0, 0), true},
      {"longer header and records", testing::UplFile({one}, 300, 400), true},
      {"the classic 220-byte records", testing::UplFile({one}, 256, 220), true},
      {"header too short", testing::UplFile({one}).substr(0, 200), false},
      {"stated header below 256", testing::UplFile({one}, 200, 320), false},
      {"records below 220", testing::UplFile({one}, 256, 219), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    reply.Write("BBS.UPL", c.upl);
    reply.Write("1.001", "Hello");
    if (!c.converts) {
      ExpectFailure("Invalid BlueWave mail upload information file header!");
      continue;
    }
    EXPECT_EQ(Convert(), kExitSuccess);
    EXPECT_EQ(testing::ReadQwkMessages(reply.Read("BBS.MSG")).size(), 1u);
    EXPECT_EQ(reply.List(), std::vector<std::string>{"BBS.MSG"});
  }
}

// Inactive records alone count as nothing to send: the packet is block one only, and the .UPL and
// the text stay, since deleting them would lose the held reply.
TEST_F(BlueWaveToRepTest, UploadFileWithoutActiveReplies) {
  BlueWaveReply held;
  held.attribute = 0x0001;
  testing::WriteUplOnlyReplySet(reply, "BBS", {held});
  std::string upl = reply.Read("BBS.UPL");
  EXPECT_EQ(Convert(), kExitSuccess);
  EXPECT_EQ(reply.Read("BBS.MSG"), BlockOne());
  EXPECT_EQ(reply.Read("BBS.UPL"), upl);
  EXPECT_TRUE(reply.Exists("1.001"));
}

// REP-BW keeps a reply's reference only in the .UPL; BW-REP takes it from there when it
// converts the .UPI, and a .UPL that does not help changes nothing.
TEST_F(BlueWaveToRepTest, ReferenceFromTheUploadFileBesideTheReplyInformation) {
  BlueWaveReply first;
  first.file_name = "R1.001";
  first.reply_to = 6424;
  BlueWaveReply second;
  second.file_name = "1.002";
  second.reply_to = 17;
  auto in_upl = [](std::vector<BlueWaveReply> replies) { return testing::UplFile(replies); };
  BlueWaveReply lower_case = first;
  lower_case.file_name = "r1.001";
  BlueWaveReply inactive = first;
  inactive.attribute = 0x0001;
  BlueWaveReply too_long = first;
  // Nine digits do not fit the 8-byte reference field. It is left blank, because a cut number
  // would point to another message.
  too_long.reply_to = 123456789;
  struct Case {
    const char* name;
    std::optional<std::string> upl;  // nullopt: a directory in its place
    const char* first_reference;
    const char* second_reference;
  };
  const Case cases[] = {
      {"as REP-BW writes it", in_upl({first, second}), "6424    ", "17      "},
      {"names in another case, records in another order", in_upl({second, lower_case}),
       "6424    ", "17      "},
      {"only one reply has a record", in_upl({second}), "        ", "17      "},
      {"inactive record", in_upl({inactive}), "        ", "        "},
      {"more than 8 digits", in_upl({too_long}), "        ", "        "},
      {"invalid header", std::string(100, 'x'), "        ", "        "},
      {"header only", in_upl({}), "        ", "        "},
      {"unreadable", std::nullopt, "        ", "        "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // The helper also writes a .UPL of its own, which has to go before the case puts in its own
    // version or a directory.
    testing::WriteUpiReplySet(reply, "BBS", {first, second});
    reply.Remove("BBS.UPL");
    if (c.upl)
      reply.Write("BBS.UPL", *c.upl);
    else
      reply.MakeDirectory("BBS.UPL");
    ASSERT_EQ(Convert(), kExitSuccess) << run.console.output();
    std::vector<testing::QwkMessageRead> messages = testing::ReadQwkMessages(reply.Read("BBS.MSG"));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].Field(108, 8), c.first_reference);
    EXPECT_EQ(messages[1].Field(108, 8), c.second_reference);
  }
}

TEST_F(BlueWaveToRepTest, ReplyInformationWinsOverTheUploadFile) {
  testing::WriteUpiReplySet(reply, "BBS", {BlueWaveReply{}});
  reply.Write("BBS.UPL", "not a valid upload file");
  EXPECT_EQ(Convert(), kExitSuccess);
  EXPECT_EQ(testing::ReadQwkMessages(reply.Read("BBS.MSG")).size(), 1u);
  EXPECT_EQ(reply.List(), std::vector<std::string>{"BBS.MSG"});
}

}  // namespace
}  // namespace corvane
