// The extended reply modes: REP-BW takes whole fields from QWKE lines and HEADERS.DAT, a
// netmail address from the recipient, and leaves the block padding out; BW-REP writes
// QWKE lines for long fields; and a mail packet's long fields survive the round trip.
#include "modes/rep_bw/extended_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/bw_qwk/convert_blue_wave_to_qwk.h"
#include "modes/bw_rep/run_blue_wave_to_rep.h"
#include "formats/inf_file.h"
#include "formats/reply_files.h"
#include "modes/rep_bw/run_rep_to_blue_wave.h"
#include "formats/little_endian.h"
#include "testing/blue_wave_packet_writer.h"
#include "testing/qwk_packet_reader.h"
#include "testing/reply_packet_writer.h"
#include "testing/reply_run.h"

namespace corvane {
namespace {

using testing::QwkReply;
using testing::QwkText;

// A field of the HEADERS.DAT section wins over the same line of the text, yet that line is still
// taken out of the body. An address after '@' is split off only for netmail and only if it parses:
// me@home stays a name.
TEST(ReadExtendedReplyTest, WhereTheWholeFieldsComeFrom) {
  struct Case {
    const char* name;
    std::string text;
    std::string headers;  // a HEADERS.DAT section for the reply, or none
    bool netmail;
    std::string to, subject, destination;
    std::string body;  // the text that stays
  };
  const std::string subject = "A subject that is longer than the header keeps";
  const Case cases[] = {
      {"no lines", "Body\r\n   ", "", false, "", "", "", "Body\r\n"},
      {"QWKE lines", "Subject: " + subject + "\r\nTo: Johnathan Q. Verylongname-Smithers\r\n\r\nBody\r\n",
       "", false, "Johnathan Q. Verylongname-Smithers", subject, "", "Body\r\n"},
      {"From is read past, never taken", "From: Somebody Else Entirely Longer\r\n\r\nBody\r\n", "",
       false, "", "", "", "Body\r\n"},
      {"HEADERS.DAT first", "To: From the text\r\n\r\nBody\r\n",
       "[80]\r\nTo: From the section\r\nSubject: " + subject + "\r\n", false, "From the section",
       subject, "", "Body\r\n"},
      {"netmail address", "To: Jane Roe@2:250/10.3\r\n\r\nBody\r\n", "", true, "Jane Roe", "",
       "2:250/10.3", "Body\r\n"},
      {"an address outside netmail stays a name", "To: Jane Roe@2:250/10\r\n\r\nBody\r\n", "", false,
       "Jane Roe@2:250/10", "", "", "Body\r\n"},
      {"ToNetAddr", "Body\r\n", "[80]\r\nToNetAddr: 1:2/3\r\n", true, "", "", "1:2/3", "Body\r\n"},
      {"an at sign without an address", "To: me@home\r\n\r\nBody\r\n", "", true, "me@home", "", "",
       "Body\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty string gives no section, and the reply is then read with a null pointer. The [80]
    // in the cases is the hexadecimal offset 128, where the first reply's header starts.
    const std::vector<HeadersSection> sections = ParseHeadersDat(c.headers);
    const ExtendedReply reply =
        ReadExtendedReply(c.text, sections.empty() ? nullptr : &sections[0], c.netmail);
    EXPECT_EQ(reply.to, c.to);
    EXPECT_EQ(reply.subject, c.subject);
    EXPECT_EQ(reply.destination ? NetAddressText(*reply.destination) : "", c.destination);
    // text_start and text_end are offsets into the text passed in. For "To: me@home" they enclose
    // bytes 15 to 20: 11 characters and two CR LF pairs come before, then Body with its own CR LF.
    // The blanks of the first case lie past text_end.
    EXPECT_EQ(c.text.substr(reply.text_start, reply.text_end - reply.text_start), c.body);
  }
}

// A field that fills its whole width has no NUL; find then gives npos and the field comes back
// uncut.
std::string TextAt(const std::string& bytes, std::size_t offset, std::size_t width) {
  std::string field = bytes.substr(offset, width);
  return field.substr(0, field.find('\0'));
}

// Nothing checks the range here: the caller has to make sure that offset + 2 lies within bytes.
std::uint16_t WordAt(const std::string& bytes, std::size_t offset) {
  return GetWord(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset);
}

// Runs REP-BW and BW-REP on files in two directories: home holds the .INF copy, reply the packets,
// text files and HEADERS.DAT. The output of one mode can thus be the input of the next.
class ExtendedReplyTest : public testing::ReplyRunTest {
 protected:
  ExtendedReplyTest() { locations.output.extended = true; }

  // The .INF copy with area_flags set on its area records in order.
  void SetAreaFlags(const std::vector<std::uint16_t>& flags) {
    std::string inf = home.Read("BBS.INF");
    // Replaces the whole flag word, so 0 clears a record's flags, and records past the end of the
    // list keep theirs. The list must not be longer than the file has records, since the writes
    // are not checked.
    for (std::size_t k = 0; k < flags.size(); ++k)
      PutWord(reinterpret_cast<std::uint8_t*>(inf.data()) + inf::kHeaderSize +
                  k * inf::kAreaRecordSize + inf::kAreaFlags,
              flags[k]);
    home.Write("BBS.INF", inf);
  }
  // Record k, counted from 0, after the 256-byte .UPL header; substr throws if the file ends
  // before it.
  std::string UplRecordAt(int k) { return reply.Read("BBS.UPL").substr(256 + 320 * k, 320); }
  std::string UpiRecordAt(int k) { return reply.Read("BBS.UPI").substr(55 + 184 * k, 184); }
};

TEST_F(ExtendedReplyTest, RepBwTakesWholeFieldsAndLeavesThePaddingOut) {
  const std::string subject(71, 's');
  const std::string to = "Johnathan Q. Verylongname-Smithers";
  QwkReply first;
  first.to = to.substr(0, 25);
  first.subject = subject.substr(0, 25);
  // Two blocks of text: 172 bytes with a one-byte end for each line. With the packet's first block
  // and this reply's header, that puts the next header at 4 * 128 = 512, the 0x200 below.
  first.text = QwkText({"Subject: " + subject, "To: " + to, "From: Not Trusted At All Here", "",
                        "\x01MSGID: 1:2/3 4", "Body"});
  QwkReply second;
  second.text = QwkText({"To: Jane Roe@2:250/10", "", "Netmail"});
  second.conference = 12;
  // Puts the netmail flag on the third record, the one conference 12 has to find; without it Jane
  // Roe's address would stay part of the name.
  SetAreaFlags({0, 0, area_flags::kNetmail});
  // The second message's header is the fourth block: offset 0x200.
  reply.Write("HEADERS.DAT", "[200]\r\nSubject: Netmail subject from HEADERS.DAT, whole\r\n");
  reply.Write("BBS.MSG", testing::QwkReplyPacket("BBS", {first, second}));
  ASSERT_EQ(Run(RunRepToBlueWave), kExitSuccess) << run.console.output();

  // The field lines, the empty line and the padding are gone, but the kludge line stays, and the
  // line ends have become CR LF.
  EXPECT_EQ(reply.Read("1.001"), "\x01MSGID: 1:2/3 4\r\nBody\r\n");
  const std::string upl = UplRecordAt(0);
  EXPECT_EQ(TextAt(upl, upl::kTo, upl::kNameWidth), to);
  EXPECT_EQ(TextAt(upl, upl::kSubject, upl::kSubjectWidth), subject);
  EXPECT_EQ(TextAt(upl, upl::kFrom, upl::kNameWidth), "JOHN SMITH");
  EXPECT_EQ(TextAt(UpiRecordAt(0), upi::kSubject, upi::kSubjectWidth), subject);
  EXPECT_EQ(WordAt(upl, upl::kAttribute) & upl::kNetmail, 0);

  const std::string netmail = UplRecordAt(1);
  // Name and address come from the text while the subject comes from the section: the sources are
  // merged field by field.
  EXPECT_EQ(TextAt(netmail, upl::kTo, upl::kNameWidth), "Jane Roe");
  EXPECT_EQ(TextAt(netmail, upl::kSubject, upl::kSubjectWidth),
            "Netmail subject from HEADERS.DAT, whole");
  EXPECT_NE(WordAt(netmail, upl::kAttribute) & upl::kNetmail, 0);
  EXPECT_EQ(WordAt(netmail, upl::kDestination), 2);
  EXPECT_EQ(WordAt(netmail, upl::kDestination + 2), 250);
  EXPECT_EQ(WordAt(netmail, upl::kDestination + 4), 10);
  EXPECT_EQ(reply.Read("12.001"), "Netmail\r\n");
  // HEADERS.DAT went with its packet.
  EXPECT_FALSE(reply.Exists("HEADERS.DAT"));
  EXPECT_FALSE(reply.Exists("BBS.MSG"));
}

TEST_F(ExtendedReplyTest, ClassicRepBwKeepsTheLinesAsText) {
  locations.output.extended = false;
  QwkReply message;
  message.text = QwkText({"Subject: the word starts the text", "Body"});
  reply.Write("BBS.MSG", testing::QwkReplyPacket("BBS", {message}));
  reply.Write("HEADERS.DAT", "[80]\r\nSubject: not read\r\n");
  ASSERT_EQ(Run(RunRepToBlueWave), kExitSuccess) << run.console.output();
  // The padding stays in classic mode. It is counted before the line ends grow to CR LF: 33 + 1 +
  // 4 + 1 = 39 bytes leave 89 blanks.
  EXPECT_EQ(reply.Read("1.001"),
            "Subject: the word starts the text\r\nBody\r\n" + std::string(128 - 39, ' '));  // QWK bytes: 39
  EXPECT_EQ(TextAt(UplRecordAt(0), upl::kSubject, upl::kSubjectWidth), "Hello");
  EXPECT_TRUE(reply.Exists("HEADERS.DAT"));
}

TEST_F(ExtendedReplyTest, BwRepWritesQwkeLinesForLongFields) {
  struct Case {
    std::string to, subject;
    std::uint16_t attribute;
    std::vector<std::string> top;  // lines before the text
  };
  // The last case marks the limit: a name of 25 characters fits the QWK header and needs no line,
  // a subject of 26 does.
  const std::string long_to(35, 't'), long_subject(71, 's');
  const Case cases[] = {
      {"Short", "Short", 0, {}},
      {long_to, long_subject, 0, {"Subject: " + long_subject, "To: " + long_to, ""}},
      {std::string(25, 't'), std::string(26, 's'), 0, {"Subject: " + std::string(26, 's'), ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to + "/" + c.subject);
    testing::BlueWaveReply blue_wave;
    blue_wave.to = c.to;
    blue_wave.subject = c.subject;
    blue_wave.attribute = c.attribute;
    blue_wave.text = "Body\r";
    reply.Write("BBS.UPL", testing::UplFile({blue_wave}));
    reply.Write("1.001", blue_wave.text);
    ASSERT_EQ(Run(RunBlueWaveToRep), kExitSuccess) << run.console.output();
    const std::vector<testing::QwkMessageRead> messages =
        testing::ReadQwkMessages(reply.Read("BBS.MSG"));
    ASSERT_EQ(messages.size(), 1u);
    std::vector<std::string> expected = c.top;
    expected.push_back("Body");
    EXPECT_EQ(messages[0].lines, expected);
    // The header field is compared as far as the name goes: the 5 characters of "Short", or the
    // first 25 of the 35.
    EXPECT_EQ(messages[0].Field(qwk::kTo, 25).substr(0, std::min<std::size_t>(25, c.to.size())),
              c.to.substr(0, 25));
    // Otherwise the next case could read this packet instead of its own.
    reply.Remove("BBS.MSG");
  }
}

TEST_F(ExtendedReplyTest, BwRepNetmailRecipientCarriesItsAddress) {
  testing::BlueWaveReply blue_wave;
  blue_wave.to = "Jane Roe";
  blue_wave.attribute = upl::kNetmail;
  std::string upl = testing::UplFile({blue_wave});
  const std::uint16_t destination[] = {2, 250, 10, 0};
  // Zone, net, node and point, two bytes apart in the first record. The point of 0 is left out of
  // the address text, and the To line is written although the name fits the header, as that line
  // carries the address.
  for (std::size_t k = 0; k < 4; ++k)
    PutWord(reinterpret_cast<std::uint8_t*>(upl.data()) + 256 + upl::kDestination + 2 * k,
            destination[k]);
  reply.Write("BBS.UPL", upl);
  reply.Write("1.001", blue_wave.text);
  ASSERT_EQ(Run(RunBlueWaveToRep), kExitSuccess) << run.console.output();
  EXPECT_EQ(testing::ReadQwkMessages(reply.Read("BBS.MSG"))[0].lines,
            (std::vector<std::string>{"To: Jane Roe@2:250/10", "", "Hello"}));
}

// Extended BW-QWK, a reply written from what a reader shows of it, REP-BW, then BW-REP: the
// reply's long recipient and subject come back whole.
TEST_F(ExtendedReplyTest, LongFieldsSurviveTheRoundTrip) {
  testing::BlueWaveMessage original;
  original.from = "Bartholomew Fitzgerald-Hopkins III";  // 34 characters
  original.subject = "Netmail subject that runs well beyond twenty-five chars";
  original.text = "Original text\r";
  testing::BlueWavePacket packet;
  packet.bbs_id = "BBS";
  testing::BlueWaveArea area;
  area.number = "7";
  area.messages = {original};
  packet.areas = {area};
  testing::WriteBlueWavePacket(packet, home);
  ASSERT_EQ(Run([](Runtime& rt, const Locations& where) { RunBlueWaveToQwk(rt, where); }),
            kExitSuccess)
      << run.console.output();

  // What a QWKE reader takes of the message, and the reply it writes.
  const std::vector<testing::QwkMessageRead> mail = testing::ReadQwkMessages(home.Read("MESSAGES.DAT"));
  ASSERT_EQ(mail.size(), 1u);
  const QwkeLines shown = ParseQwkeLines(mail[0].text, "\xe3");
  ASSERT_TRUE(shown.from && shown.subject);
  // "Re: " makes 59 characters of the subject's 55, within the limit of 71, so nothing is cut
  // here.
  const std::string reply_subject = ("Re: " + *shown.subject).substr(0, 71);
  QwkReply answer;
  answer.conference = 7;
  // The header gets what fits and the text lines the whole, so REP-BW has to prefer the lines.
  answer.to = shown.from->substr(0, 25);
  answer.subject = reply_subject.substr(0, 25);
  answer.text = QwkText({"Subject: " + reply_subject, "To: " + *shown.from, "", "My answer"});
  reply.Write("BBS.MSG", testing::QwkReplyPacket("BBS", {answer}));
  ASSERT_EQ(Run(RunRepToBlueWave), kExitSuccess) << run.console.output();
  EXPECT_EQ(TextAt(UplRecordAt(0), upl::kTo, upl::kNameWidth), original.from);

  // REP-BW removed BBS.MSG when it was done, so the one read next is BW-REP's, made from the .UPL
  // and the text file that REP-BW left.
  ASSERT_EQ(Run(RunBlueWaveToRep), kExitSuccess) << run.console.output();
  const std::vector<testing::QwkMessageRead> back = testing::ReadQwkMessages(reply.Read("BBS.MSG"));
  ASSERT_EQ(back.size(), 1u);
  const QwkeLines carried = ParseQwkeLines(back[0].text, "\xe3");
  EXPECT_EQ(carried.to, original.from);
  EXPECT_EQ(carried.subject, reply_subject);
  EXPECT_EQ(back[0].lines.back(), "My answer");
}

}  // namespace
}  // namespace corvane
