// A QWK reply packet through the built program, REP-BW and then BW-REP, comes back with
// every reply intact.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run/text.h"
#include "testing/qwk_packet_reader.h"
#include "testing/reply_packet_writer.h"
#include "testing/run_as_nobody.h"
#include "testing/run_program.h"
#include "testing/temp_dir.h"

namespace corvane {
namespace {

using testing::QwkReply;
using testing::QwkText;

// The result is exactly width characters: shorter text gets trailing blanks, longer text is cut.
// Padded("12", 7) gives "12" and five blanks.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Reads a fixed-width field that a NUL byte may end early. Without a NUL, find gives npos and the
// whole width is returned. An offset past the end of bytes makes substr throw, so callers check
// the file's size first.
std::string TextAt(const std::string& bytes, std::size_t offset, std::size_t width) {
  std::string field = bytes.substr(offset, width);
  return field.substr(0, field.find('\0'));
}

// The program beside its configuration and .INF copy, working on a reply directory.
class ReplyRoundTripTest : public ::testing::Test {
 protected:
  ReplyRoundTripTest() {
    for (const char* dir : {"bin", "packet", "replies"})
      std::filesystem::create_directory(root.path() / dir);
    program = testing::CopyProgram(root);
    root.Write("bin/corvane.CFG", root.file("packet") + "\r\n" + root.file("replies") + "\r\n");
    root.Write("bin/BBS.INF",
               testing::InfFile("JOHN SMITH", "Johnny",
                                {{"1", "LOCAL"}, {"7", "SEVEN_ECHO"}, {"12", "FIDO_12"}}));
  }

  // tz is a single environment entry. The id is passed in lower case while the files are named
  // BBS.*, so each run also relies on the program raising its case.
  testing::ProgramRun Corvane(const std::string& mode, const std::string& tz) {
    testing::ProgramStart start;
    start.path = program;
    start.arguments = {program, "bbs", mode};
    start.directory = root.path().string();
    start.environment = {tz};
    return testing::RunProgram(start);
  }

  std::string Replies(const std::string& name) const { return root.Read("replies/" + name); }
  // A directory is iterated in no fixed order, hence the sort. It compares characters, not
  // numbers: "12.001" and "300.001" come before "7.001".
  std::vector<std::string> ReplyDirectory() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root.path() / "replies"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir root;
  std::string program;
};

// The order matters: the tests' areas and conferences arrays are indexed by position here, and the
// expected file sizes count six replies. Adding or moving a reply means changing those too.
std::vector<QwkReply> SeveralConferences() {
  std::vector<QwkReply> replies(6);
  replies[0].conference = 1;
  replies[0].to = "ALL";
  replies[0].subject = "Welcome to the new board!";
  replies[0].date = "06-30-99";
  replies[0].time = "23:59";
  replies[0].text = QwkText({"First line", "", "after an empty line"});
  replies[1].conference = 7;
  replies[1].status = '*';
  replies[1].to = "SYSOP";
  replies[1].from = "Jane Doe";
  replies[1].subject = "Private matter";
  replies[1].date = "02-29-24";
  replies[1].time = "00:00";
  replies[1].reference = "4711";
  replies[1].text = QwkText({"Just between us."});
  replies[2].conference = 12;
  replies[2].status = '+';  // private too, as some readers write it
  replies[2].date = "01-01-00";
  replies[2].time = "12:01";
  // 700 lines of 120 characters are 84,000 bytes before line ends, more than a 16-bit length can
  // hold.
  replies[2].text = QwkText(std::vector<std::string>(700, std::string(120, 'L')));  // > 64 KB
  replies[3].conference = 7;
  replies[3].date = "12-31-37";
  replies[3].time = "18:45";
  replies[3].number = "9999";  // what the number field held is not kept
  replies[3].text = QwkText({"second in conference 7"});
  replies[4].conference = 300;  // no area of that number in the .INF
  replies[4].date = "01-15-26";
  replies[4].time = "10:30";
  replies[4].text = QwkText({"a lone\nLF stays", "tab\there"});
  replies[5].conference = 65535;
  // 0x2020 is two blanks where the binary conference number belongs. The reply therefore counts as
  // conference 12, from number below, and not as 65535.
  replies[5].conference_field = 0x2020;  // an old reader: the number field decides
  replies[5].number = "12";
  replies[5].date = "07-04-76";
  replies[5].time = "09:15";
  replies[5].text = std::string(128, 'x');  // exactly one block, no line end
  return replies;
}

TEST_F(ReplyRoundTripTest, EveryReplyComesBack) {
  // "TZ" alone: unset, the system's zone.
  for (const char* tz : {"TZ", "TZ=UTC", "TZ=Europe/Berlin", "TZ=EST5EDT", "TZ=Asia/Kolkata",
                         "TZ=Australia/Lord_Howe"}) {
    SCOPED_TRACE(tz);
    std::vector<QwkReply> replies = SeveralConferences();
    // Kept in memory because REP-BW removes BBS.MSG; the returned messages are compared with this
    // copy.
    std::string packet = testing::QwkReplyPacket("BBS", replies);
    root.Write("replies/BBS.MSG", packet);

    testing::ProgramRun to_blue_wave = Corvane("REP-BW", tz);
    ASSERT_EQ(to_blue_wave.exit_code, 0) << to_blue_wave.standard_output;
    const std::string replies_dir = root.file("replies") + "/";
    EXPECT_EQ(to_blue_wave.standard_error, "corvane: REP-BW: 6 replies -> " + replies_dir +
                                               "BBS.UPI, " + replies_dir +
                                               "BBS.UPL and their texts\n");
    // One text file per reply, named by conference with a count in the extension. Conference 12
    // has two, since the reply with the blank conference field joins it.
    EXPECT_EQ(ReplyDirectory(), (std::vector<std::string>{"1.001", "12.001", "12.002", "300.001",
                                                          "7.001", "7.002", "BBS.UPI", "BBS.UPL"}));
    // Doors route by the echo tag of the area; an unknown area keeps its number.
    const char* areas[] = {"LOCAL", "SEVEN_ECHO", "FIDO_12", "SEVEN_ECHO", "300", "FIDO_12"};
    std::string upi = Replies("BBS.UPI");
    std::string upl = Replies("BBS.UPL");
    // A 55-byte header and six records of 184 bytes, 1159 in all. Stopping here on a wrong size
    // keeps the offsets below inside the file.
    ASSERT_EQ(upi.size(), 55u + 6 * 184);
    ASSERT_EQ(upl.size(), 256u + 6 * 320);
    for (int k = 0; k < 6; ++k) {
      // Record start plus the tag's place in it: for k = 3, 55 + 552 + 161 = 768.
      EXPECT_EQ(TextAt(upi, 55 + 184 * k + 161, 21), areas[k]) << k;
      EXPECT_EQ(TextAt(upl, 256 + 320 * k + 177, 21), areas[k]) << k;
    }

    testing::ProgramRun to_qwk = Corvane("BW-REP", tz);
    ASSERT_EQ(to_qwk.exit_code, 0) << to_qwk.standard_output;
    // BW-REP removes the .UPI, the .UPL and the texts, so the next time zone starts without
    // leftovers.
    EXPECT_EQ(ReplyDirectory(), std::vector<std::string>{"BBS.MSG"});
    std::string back = Replies("BBS.MSG");
    EXPECT_EQ(to_qwk.standard_error, "corvane: BW-REP: 6 replies -> " + replies_dir +
                                         "BBS.MSG (" + GroupedNumber(back.size()) + " bytes)\n");
    EXPECT_EQ(back.substr(0, 128), Padded("BBS", 128));
    // Both packets go through the same reader, so the messages are compared pair by pair in their
    // original order.
    std::vector<testing::QwkMessageRead> messages = testing::ReadQwkMessages(back);
    std::vector<testing::QwkMessageRead> sent = testing::ReadQwkMessages(packet);
    ASSERT_EQ(messages.size(), sent.size());
    const std::uint16_t conferences[] = {1, 7, 12, 7, 300, 12};
    for (std::size_t k = 0; k < sent.size(); ++k) {
      SCOPED_TRACE(k);
      const testing::QwkMessageRead& got = messages[k];
      const testing::QwkMessageRead& was = sent[k];
      // to, from, subject, date and time, blocks and the active flag come back unchanged.
      EXPECT_EQ(got.Field(8, 88), was.Field(8, 88));
      // The bytes left out between the two compared ranges, 96 to 115, are the password and the
      // reference, which are checked separately below.
      EXPECT_EQ(got.Field(116, 7), was.Field(116, 7));
      EXPECT_EQ(messages[k].text, sent[k].text);
      EXPECT_EQ(got.header.Word(qwk::kConference), conferences[k]);
      // Privacy comes back as the asterisk.
      EXPECT_EQ(got.header.bytes[0], replies[k].status == ' ' ? ' ' : '*');
      // The reference comes back through the .UPL beside the .UPI, so the reply stays
      // threaded.
      EXPECT_EQ(got.Field(108, 8), was.Field(108, 8));
      // What the packet defines anew: number is the conference, password blank,
      // logical_number 0, net_tag a blank.
      EXPECT_EQ(got.Field(1, 7), Padded(std::to_string(conferences[k]), 7));
      EXPECT_EQ(got.Field(96, 12), std::string(12, ' '));
      EXPECT_EQ(got.header.Word(qwk::kLogicalNumber), 0);
      EXPECT_EQ(got.header.bytes[127], ' ');
    }
    // A literal value, because the comparison in the loop would also pass if both sides were read
    // as blank.
    EXPECT_EQ(messages[1].Field(108, 8), "4711    ");
  }
}

TEST_F(ReplyRoundTripTest, WithoutTheUploadFileTheReferenceIsBlank) {
  std::vector<QwkReply> replies = SeveralConferences();
  root.Write("replies/BBS.MSG", testing::QwkReplyPacket("BBS", replies));
  ASSERT_EQ(Corvane("REP-BW", "TZ").exit_code, 0);
  // Has to happen between the two runs: REP-BW writes the file and BW-REP would read it. The
  // conversion still succeeds with all six replies, and even the one that referred to 4711 comes
  // back blank.
  std::filesystem::remove(root.path() / "replies/BBS.UPL");
  testing::ProgramRun to_qwk = Corvane("BW-REP", "TZ");
  ASSERT_EQ(to_qwk.exit_code, 0) << to_qwk.standard_output;
  std::vector<testing::QwkMessageRead> messages = testing::ReadQwkMessages(Replies("BBS.MSG"));
  ASSERT_EQ(messages.size(), replies.size());
  for (const testing::QwkMessageRead& got : messages) EXPECT_EQ(got.Field(108, 8), Padded("", 8));
}

// Past the 999th reply to one conference the names go on in 8.3 and come back to it; a
// packet that cannot have names enough is refused before any reply is written.
TEST_F(ReplyRoundTripTest, MoreThanNineHundredNinetyNineRepliesToOneConference) {
  std::vector<QwkReply> replies(1001);
  for (std::size_t k = 0; k < replies.size(); ++k) {
    replies[k].conference = 7;
    replies[k].text = QwkText({"reply " + std::to_string(k)});
  }
  root.Write("replies/BBS.MSG", testing::QwkReplyPacket("BBS", replies));
  testing::ProgramRun to_blue_wave = Corvane("REP-BW", "TZ=UTC");
  ASSERT_EQ(to_blue_wave.exit_code, 0) << to_blue_wave.standard_output << to_blue_wave.standard_error;
  const std::string upi = Replies("BBS.UPI");
  ASSERT_EQ(upi.size(), 55u + 1001 * 184);
  EXPECT_EQ(TextAt(upi, 55 + 184 * 998 + 148, 13), "7.999");
  EXPECT_EQ(TextAt(upi, 55 + 184 * 999 + 148, 13), "7.A00");
  EXPECT_EQ(TextAt(upi, 55 + 184 * 1000 + 148, 13), "7.A01");
  EXPECT_EQ(Replies("7.A01").substr(0, 12), "reply 1000\r\n");

  ASSERT_EQ(Corvane("BW-REP", "TZ=UTC").exit_code, 0);
  const std::vector<testing::QwkMessageRead> back = testing::ReadQwkMessages(Replies("BBS.MSG"));
  ASSERT_EQ(back.size(), replies.size());
  EXPECT_EQ(back.back().header.Word(qwk::kConference), 7);
  EXPECT_EQ(back.back().text.substr(0, 10), "reply 1000");

  // 10,359 names per conference: one reply more is refused with nothing written.
  std::filesystem::remove(root.path() / "replies/BBS.MSG");
  replies.assign(10360, QwkReply{});
  for (QwkReply& reply : replies) reply.conference = 7;
  root.Write("replies/BBS.MSG", testing::QwkReplyPacket("BBS", replies));
  const testing::ProgramRun refused = Corvane("REP-BW", "TZ=UTC");
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE((refused.standard_output + refused.standard_error).find("Too many replies to conference 7: 10,360"),
            std::string::npos)
      << refused.standard_output << refused.standard_error;
  EXPECT_EQ(ReplyDirectory(), std::vector<std::string>{"BBS.MSG"});
}

// The packet has no .INF and the older copy is read-only: REP-BW only reads it.
TEST_F(ReplyRoundTripTest, ReadOnlyInformationCopyIsRead) {
  // Root may write a file whatever its permission bits say, so the read-only copy means something
  // only to another user.
  if (!testing::CanRunAsNobody()) GTEST_SKIP() << "needs root and setpriv to run as nobody";
  root.Write("replies/BBS.MSG", testing::QwkReplyPacket("BBS", SeveralConferences()));
  std::filesystem::permissions(root.path() / "replies/BBS.MSG", std::filesystem::perms::all);
  // Replaces the whole mode, leaving no write bit for anyone; nobody reads the file through the
  // bit for others.
  std::filesystem::permissions(root.path() / "bin/BBS.INF",
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::others_read);
  const testing::ProgramRun run =
      testing::RunAsNobody(root, {"bin", "replies"}, {program, "bbs", "REP-BW"});
  ASSERT_EQ(run.exit_code, 0) << run.standard_output << run.standard_error;
  EXPECT_EQ(Replies("BBS.UPI").size(), 55u + 6 * 184);
  // The packet is gone, so the run went through to its end although the .INF copy could not be
  // written.
  EXPECT_FALSE(root.Exists("replies/BBS.MSG"));
}

}  // namespace
}  // namespace corvane
