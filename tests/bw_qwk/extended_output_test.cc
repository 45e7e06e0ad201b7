// The extended BW-QWK output: QWKE lines, control lines kept, HEADERS.DAT, TOREADER.EXT,
// the read state, UTF-8 texts and the loss report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bw_qwk/conversion_fixture.h"
#include "modes/bw_qwk/extended_message.h"
#include "formats/qwk_extended.h"

namespace corvane::testing {
namespace {

using namespace std::string_literals;

// Turns the extended output on for every test of the class. Tests of the classic output switch it
// off again in their own body, before they convert.
class ExtendedOutputTest : public ConversionTest {
 protected:
  ExtendedOutputTest() { locations.output.extended = true; }

  // The one message of a one-area packet, converted.
  QwkMessageRead ConvertOne(const BlueWaveMessage& message) {
    // May be called several times in one test: every run reads a newly written packet from the
    // same directory and replaces the QWK files there. The checks are EXPECT_ because ASSERT_
    // needs a function that returns void.
    BlueWavePacket packet;
    packet.areas = {Area("3", {message})};
    EXPECT_EQ(Convert(packet), 0) << Output();
    std::vector<QwkMessageRead> messages = Messages();
    EXPECT_EQ(messages.size(), 1u);
    // An empty result lets the caller's comparisons fail instead of indexing into an empty vector.
    return messages.empty() ? QwkMessageRead{} : messages[0];
  }
  std::vector<HeadersSection> Headers() const { return ParseHeadersDat(dir.Read("HEADERS.DAT")); }
};

std::string Chars(std::size_t n, char c) { return std::string(n, c); }
// A header name field: the first 25 bytes, blanks after.
std::string HeaderField25(std::string text) {
  // Cuts as well as pads, so it gives the header field for names longer than 25 too.
  text.resize(25, ' ');
  return text;
}

TEST_F(ExtendedOutputTest, QwkeLinesForFieldsPastTwentyFive) {
  struct Case {
    std::size_t subject, to, from;
    std::vector<std::string> top;  // the lines before the text, S/T/F for the full field
  };
  // The limit is 25: a field of 25 characters needs no extra line, one of 26 does. The lines come
  // in the order subject, to, from, only for the fields that are too long, and an empty line then
  // separates them from the text. With no long field there is no empty line either.
  const Case cases[] = {
      {24, 24, 24, {}},
      {25, 25, 25, {}},
      {26, 24, 25, {"S", ""}},
      {35, 35, 35, {"S", "T", "F", ""}},
      {71, 26, 34, {"S", "T", "F", ""}},
      {24, 30, 24, {"T", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.subject) + "/" + std::to_string(c.to) + "/" + std::to_string(c.from));
    BlueWaveMessage message = Message("Body line\r\n");
    message.subject = Chars(c.subject, 's');
    message.to = Chars(c.to, 't');
    message.from = Chars(c.from, 'f');
    const QwkMessageRead read = ConvertOne(message);
    std::vector<std::string> expected;
    for (const std::string& line : c.top) {
      if (line == "S") expected.push_back("Subject: " + message.subject);
      else if (line == "T") expected.push_back("To: " + message.to);
      else if (line == "F") expected.push_back("From: " + message.from);
      else expected.push_back(line);
    }
    expected.push_back("Body line");
    EXPECT_EQ(read.lines, expected);
    // The header keeps the first 25 characters, and the long-subject line is gone.
    EXPECT_EQ(read.Field(qwk::kSubject, 25), HeaderField25(message.subject));
    EXPECT_EQ(read.Field(qwk::kTo, 25), HeaderField25(message.to));
    EXPECT_EQ(read.Field(qwk::kFrom, 25), HeaderField25(message.from));
    // TOREADER.EXT is written whatever the fields.
    EXPECT_TRUE(dir.Exists("TOREADER.EXT"));
  }
}

TEST_F(ExtendedOutputTest, ControlLinesStayWholeAndHidden) {
  // 97 characters, more than the 80 at which text lines are wrapped, so a control line that went
  // through the wrapping would come out in two pieces.
  const std::string kludge = "\x01PATH: " + Chars(90, '9');
  const QwkMessageRead read =
      ConvertOne(Message("\x01MSGID: 2:250/10 5e6f7a8b\r" + kludge + "\r\nText with a \x01 inside\r"));
  // The 0x01 stays only where it starts a line. Within a line it is dropped, which leaves the two
  // blanks that stood around it. CR alone and CR LF both end a control line.
  EXPECT_EQ(read.lines, (std::vector<std::string>{"\x01MSGID: 2:250/10 5e6f7a8b", kludge,
                                                  "Text with a  inside"}));
}

TEST_F(ExtendedOutputTest, HeadersSectionsMatchAnIndependentWalkOfMessages) {
  // The literal is split after some \x01 because a hex escape takes all hex digits that follow:
  // the C of CHRS or the F of FMPT would otherwise become part of the number.
  BlueWaveMessage first = Message(
      "\x01MSGID: 2:250/10.3 5e6f7a8b\r\x01REPLY: 2:250/1 11111111\r\x01PID: Editor 1.0\r"
      "\x01TZUTC: 0100\r\x01" "CHRS: CP437 2\r\x01INTL 1:2/3 2:250/10\r\x01" "FMPT 3\r"
      "\x01TOPT 7\rHello\r");
  first.from = "Bartholomew Fitzgerald-Hopkins";
  first.to = "Johnathan Q. Verylongname-Smithers";
  first.subject = "Netmail subject that runs well beyond twenty-five chars";
  first.date = "15 Mar 26  14:22:07";
  // 300 characters take three text blocks, so the header of the third message is found only if the
  // text blocks are counted correctly.
  BlueWaveMessage second = Message(std::string(300, 'x') + "\r");  // several text blocks
  second.origin = {2, 250, 10};
  BlueWavePacket packet;
  packet.areas = {Area("1", {first, second}), Area("7", {Message("Third\r")})};
  ASSERT_EQ(Convert(packet), 0) << Output();

  const std::vector<QwkMessageRead> messages = Messages();
  const std::vector<HeadersSection> sections = Headers();
  ASSERT_EQ(sections.size(), messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // A section is named after the byte offset of its message header in MESSAGES.DAT, in
    // hexadecimal. The first message is at block 2, so (2 - 1) * 128 = 128, which is "80".
    EXPECT_EQ(HeadersSectionOffset(sections[i].name), (messages[i].block - 1) * 128) << i;
    EXPECT_EQ(sections[i].Value("Utf8"), "false");
    EXPECT_EQ(sections[i].Value("Conference"),
              std::to_string(messages[i].header.Word(qwk::kConference)));
  }
  EXPECT_EQ(sections[0].name, "80");
  // ElementsAre also fixes the order of the fields. The message ID swaps the parts of the MSGID
  // line: serial first, then the address. The destination 1:2/3.7 is put together from the INTL
  // address and the point 7 of TOPT. Control lines without a field of their own are kept one by
  // one as X-FTN-Kludge.
  EXPECT_THAT(sections[0].fields,
              ::testing::ElementsAre(
                  HeaderField{"Utf8", "false"}, HeaderField{"Message-ID", "<5e6f7a8b@2:250/10.3>"},
                  HeaderField{"In-Reply-To", "<11111111@2:250/1>"},
                  HeaderField{"WhenWritten", "20260315142207+0100 103c"},
                  HeaderField{"Sender", first.from}, HeaderField{"SenderNetAddr", "2:250/10.3"},
                  HeaderField{"To", first.to}, HeaderField{"ToNetAddr", "1:2/3.7"},
                  HeaderField{"Subject", first.subject},
                  HeaderField{"X-FTN-MSGID", "2:250/10.3 5e6f7a8b"},
                  HeaderField{"X-FTN-REPLY", "2:250/1 11111111"},
                  HeaderField{"X-FTN-PID", "Editor 1.0"}, HeaderField{"X-FTN-CHRS", "CP437 2"},
                  HeaderField{"X-FTN-Kludge", "TZUTC: 0100"},
                  HeaderField{"X-FTN-Kludge", "INTL 1:2/3 2:250/10"},
                  HeaderField{"X-FTN-Kludge", "FMPT 3"}, HeaderField{"X-FTN-Kludge", "TOPT 7"},
                  HeaderField{"Conference", "1"}));
  // This message has no control lines, so its address comes from the origin set in the packet.
  EXPECT_EQ(sections[1].Value("SenderNetAddr"), "2:250/10");
  EXPECT_EQ(sections[1].Value("WhenWritten"), std::nullopt);  // no TZUTC: the zone is unknown
  // Asked for in lower case on purpose: the lookup of a field name ignores case.
  EXPECT_EQ(sections[2].Value("conference"), "7");
}

TEST_F(ExtendedOutputTest, ReadStateInTheStatusByte) {
  struct Case {
    std::uint16_t flags;
    char status;
  };
  // A personal message gets '*' whether it was read or not. The '-' for read appears only when the
  // message is not personal.
  const Case cases[] = {{0, ' '}, {fti_flags::kRead, '-'}, {1, '*'}, {1 | fti_flags::kRead, '*'}};
  for (const Case& c : cases) {
    BlueWaveMessage message = Message("Text\r");
    message.flags = c.flags;
    EXPECT_EQ(ConvertOne(message).Field(qwk::kStatus, 1), std::string(1, c.status)) << c.flags;
  }
}

TEST_F(ExtendedOutputTest, ToReaderExtFromTheInf) {
  BlueWavePacket packet;
  packet.alias_name = "Speedy";
  BlueWaveArea local = Area("1", {Message("a\r")});
  // The three areas are chosen to differ in one letter after another. With kPost set, area 1 has
  // no R, while area 31 lacks the flag and gets it.
  local.area_flags = area_flags::kScanning | area_flags::kPost;
  BlueWaveArea netmail = Area("20", {});
  // kNetmail gives N, and E does not appear although kEcho is set as well. kNoPublic gives P where
  // the other areas have X, and kAliasName gives H.
  netmail.area_flags = area_flags::kScanning | area_flags::kPost | area_flags::kNetmail |
                       area_flags::kEcho | area_flags::kNoPublic | area_flags::kAliasName;
  // Neither this area nor area 20 has a message, yet both are listed: the file follows the areas
  // of the .INF, not the messages.
  BlueWaveArea news = Area("31", {});
  news.area_flags = area_flags::kEcho | area_flags::kPersonal;
  news.network_type = 1;
  packet.areas = {local, netmail, news};
  ASSERT_EQ(Convert(packet), 0) << Output();
  EXPECT_EQ(dir.Read("TOREADER.EXT"), "ALIAS Speedy\r\nAREA 1 aXL\r\nAREA 20 aPNH\r\nAREA 31 pXREI\r\n");
}

TEST_F(ExtendedOutputTest, Utf8TextsInCodePage437) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string line79 = Chars(79, 'a');
  // A CHRS line that named UTF-8 is changed to name the new code page. A character that code page
  // 437 lacks becomes one '?', however many bytes it had. In the case with 79 letters é becomes
  // the single byte 0x82 in column 80 and only b moves on, so the text must be converted before it
  // is wrapped.
  const Case cases[] = {
      {"\x01" "CHRS: UTF-8 4\rcaf\xc3\xa9 \xe2\x94\x80\r", {"\x01" "CHRS: CP437 2", "caf\x82 \xc4"}},
      // Valid UTF-8 without a CHRS line; あ's first byte is QWK's line end.
      {"\xe3\x81\x82 and \xc3\xa9\r", {"? and \x82"}},
      {line79 + "\xc3\xa9" "b\r", {line79 + "\x82", "b"}},
      {"smile \xf0\x9f\x98\x80\r", {"smile ?"}},
      // Not UTF-8: code page 437 as it is.
      {"caf\x82 \xc3\r", {"caf\x82 \xc3"}},
  };
  for (const Case& c : cases) {
    // PrintToString shows bytes outside ASCII as escapes, which keeps a failure message readable.
    EXPECT_EQ(ConvertOne(Message(c.text)).lines, c.lines) << ::testing::PrintToString(c.text);
  }
}

TEST_F(ExtendedOutputTest, Utf8KeptWithItsOption) {
  locations.output.utf8 = true;
  const std::string line79 = Chars(79, 'a');
  // Here é would take bytes 80 and 81, so it moves to the next line whole instead of being split.
  BlueWaveMessage message = Message("\xe3\x81\x82\xe3\x81\x84\r" + line79 + "\xc3\xa9" "b\r");
  message.from = Chars(24, 'x') + "\xc3\xb6rg";  // ö would straddle the header's 25th byte
  const QwkMessageRead read = ConvertOne(message);
  // Lines end in LF; the 0xE3 of あ is part of its character.
  EXPECT_EQ(read.text.substr(0, read.text.find_last_not_of(' ') + 1),
            "From: " + message.from + "\n\n\xe3\x81\x82\xe3\x81\x84\n" + line79 + "\n\xc3\xa9" "b\n");
  // The first byte of ö would fit as byte 25 but the second would not, so the field ends after 24
  // characters and a blank follows. The From line in the text has the full name.
  EXPECT_EQ(read.Field(qwk::kFrom, 25), HeaderField25(Chars(24, 'x')));
  EXPECT_EQ(Headers()[0].Value("Utf8"), "true");

  // 78 letters and the two bytes of é make 80, the longest line that still fits. The second é goes
  // to the next line.
  const std::string line80 = Chars(78, 'a') + "\xc3\xa9";  // é ends exactly at 80
  const QwkMessageRead at_end = ConvertOne(Message(line80 + "\xc3\xa9\r"));
  EXPECT_EQ(at_end.text.substr(0, at_end.text.find_last_not_of(' ') + 1),
            line80 + "\n\xc3\xa9\n");
}

TEST_F(ExtendedOutputTest, EachLossKindOnceAndACleanMessageNone) {
  locations.output.loss_report = dir.dir() + "LOSSES.TXT";
  BlueWaveMessage clean = Message("Nothing lost here\r");
  clean.number = 1;
  // The euro sign comes twice and is reported once. The CHRS line declares UTF-8, so the stray
  // 0xFF is reported as an invalid byte and does not turn the whole text into code page 437.
  BlueWaveMessage missing = Message("\x01" "CHRS: UTF-8 4\r\xe2\x82\xac and \xe3\x81\x82\xe2\x82\xac \xff\r");
  missing.number = 2;
  // Without a CHRS line and not valid as UTF-8, this text counts as code page 437, where 0xE3 is a
  // real character. QWK uses the same byte as its line end, hence the loss.
  BlueWaveMessage line_end = Message("pi is \xe3 here\r");
  line_end.number = 3;
  BlueWaveMessage flagged = Message("x\r");
  flagged.number = 4;
  flagged.flags = fti_flags::kCrash | fti_flags::kHold | fti_flags::kFileAttach | fti_flags::kKill;
  BlueWavePacket packet;
  packet.areas = {Area("3", {clean, missing, line_end, flagged})};
  ASSERT_EQ(Convert(packet), 0) << Output();
  // The columns are conference, message number, field, kind of loss and detail, separated by tabs.
  // Each dropped flag has a line of its own, and message 1 has none.
  EXPECT_EQ(dir.Read("LOSSES.TXT"),
            "3\t2\ttext\tnot-in-cp437\t\xe2\x82\xac\xe3\x81\x82\n"
            "3\t2\ttext\tinvalid-utf8\tff\n"
            "3\t3\ttext\tline-end-in-text\t1 x 0xE3\n"
            "3\t4\tflags\tflag-dropped\tcrash\n"
            "3\t4\tflags\tflag-dropped\thold\n"
            "3\t4\tflags\tflag-dropped\tfile-attach\n"
            "3\t4\tflags\tflag-dropped\tkill\n");
}

TEST_F(ExtendedOutputTest, ClassicLossesShowWhatExtendedWouldKeep) {
  locations.output.extended = false;
  locations.output.loss_report = dir.dir() + "LOSSES.TXT";
  // The extended output would store this é as 0x82. The classic output does not convert it, so it
  // is reported.
  BlueWaveMessage message = Message("caf\xc3\xa9\r");
  message.from = Chars(35, 'f');
  message.subject = Chars(71, 's');
  // The extended output shows this flag as '-' in the status byte. The classic one does not, so
  // here it counts as dropped.
  message.flags = fti_flags::kRead;
  message.origin = {2, 250, 10};
  message.number = 9;
  BlueWavePacket packet;
  packet.areas = {Area("3", {message, Message("clean\r")})};
  ASSERT_EQ(Convert(packet), 0) << Output();
  EXPECT_EQ(dir.Read("LOSSES.TXT"),
            "3\t9\tsubject\tcut\t71 -> 25\n"
            "3\t9\tfrom\tcut\t35 -> 25\n"
            "3\t9\ttext\tnot-in-cp437\t\xc3\xa9\n"
            "3\t9\tflags\tflag-dropped\tread\n"
            "3\t9\taddress\taddress-dropped\t2:250/10\n");
  EXPECT_FALSE(dir.Exists("HEADERS.DAT"));
  EXPECT_FALSE(dir.Exists("TOREADER.EXT"));
}

TEST_F(ExtendedOutputTest, ClassicWithoutOptionsWritesNoExtendedFile) {
  // Resets all output options, the extended flag set by the constructor among them.
  locations.output = {};
  BlueWaveMessage message = Message("\x01MSGID: 1:2/3 4\rtext\r");
  message.from = Chars(35, 'f');
  const QwkMessageRead read = ConvertOne(message);
  // The classic output drops the 0x01 and keeps the rest, so the control line becomes an ordinary
  // visible line.
  EXPECT_EQ(read.lines, (std::vector<std::string>{"MSGID: 1:2/3 4", "text"}));
  EXPECT_FALSE(dir.Exists("HEADERS.DAT"));
  EXPECT_FALSE(dir.Exists("TOREADER.EXT"));
}

}  // namespace
}  // namespace corvane::testing

namespace corvane::testing {
namespace {

// The closing summary counts the losses and names the file or the option; the classic
// output without options says nothing of them.
TEST_F(ExtendedOutputTest, SummaryCountsTheLosses) {
  struct Case {
    bool extended;
    std::string report;  // file name in the packet directory, or none
    std::string ending;
  };
  const Case cases[] = {
      {true, "", "; 2 losses (--loss-report FILE lists them)"},
      {true, "L.TXT", "; 2 losses listed in "},
      {false, "L.TXT", "; 3 losses listed in "},  // classic: the name is cut too
      {false, "", " bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    BlueWaveMessage message = Message("x\r");
    message.to = std::string(30, 't');
    // Two flags with no place in QWK are two losses. The addressee of 30 characters is a third in
    // the classic output only, since the extended one keeps it in a To line.
    message.flags = fti_flags::kCrash | fti_flags::kKill;
    BlueWavePacket packet;
    packet.areas = {Area("1", {message})};
    // Written again for every case, because a successful run deletes its inputs.
    WriteBlueWavePacket(packet, dir);
    locations.bbs_id = packet.bbs_id;
    locations.output.extended = c.extended;
    locations.output.loss_report = c.report.empty() ? "" : dir.dir() + c.report;
    // Called directly, since the check needs the summary in the result, not only an exit code.
    const ModeResult result = RunBlueWaveToQwk(run.rt, locations);
    // With a report, the summary ends in the full path of the file, so the path is added to the
    // expected ending.
    const std::string expected = c.ending + (c.report.empty() ? "" : locations.output.loss_report);
    EXPECT_TRUE(result.summary.ends_with(expected)) << result.summary;
  }
}

}  // namespace
}  // namespace corvane::testing
