// One QWK message into the .FTI fields and .DAT text of a Blue Wave packet.
#include "modes/qwk_bw/blue_wave_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>

#include "formats/blue_wave_mail.h"

namespace corvane {
namespace {

// A plain header that the tests change where a case needs it. The block count takes in the
// header's own block, so 2 leaves one text block of 128 bytes, which is what Blocks() gives for
// every text used here.
QwkMessageFields Header() {
  QwkMessageFields f;
  f.status = ' ';
  f.number = 42;
  f.date = "03-15-26";
  f.time = "14:22";
  f.to = "All";
  f.from = "Jane Roe";
  f.subject = "Hello";
  f.blocks = 2;
  return f;
}

// Text blocks as stored: lines ended by 0xE3 (written '|' in the cases), blank padding
// to the block.
std::string Blocks(std::string text) {
  std::replace(text.begin(), text.end(), '|', '\xE3');
  // Adds at least one blank: "x" is padded to 128 bytes, while a text of exactly 128 would grow to
  // 256 and no longer match Header()'s block count.
  text.resize((text.size() / 128 + 1) * 128, ' ');
  return text;
}

// Each expected .DAT text opens with a blank and ends its lines with CR, whatever ended them in
// the QWK text. The block padding must give no line of its own, and a field line that continues
// the header is gone even where HEADERS.DAT supplied the field.
TEST(MakeBlueWaveMessageTest, TextAndFieldsByTheRulesOfEachExtension) {
  struct Case {
    const char* name;
    std::string header_to, header_subject;  // "" keeps Header()'s
    std::string text;
    std::optional<MessageExtras> extras;
    std::string to, subject, dat;
  } cases[] = {
      {"Plain", "", "", "Hello there||Bye|", {}, "All", "Hello", " Hello there\r\rBye\r"},
      {"LastLineWithoutItsEnd", "", "", "One|Two", {}, "All", "Hello", " One\rTwo\r"},
      {"QwkeLinesCarryTheWholeFields", "Johnathan Q. Verylongname",
       "Netmail subject that runs",
       "Subject: Netmail subject that runs well beyond|To: Johnathan Q. Verylongname-Smithers|"
       "|Text|",
       {}, "Johnathan Q. Verylongname-Smithers", "Netmail subject that runs well beyond", " Text\r"},
      // A text that starts like a QWKE line but does not continue the header's field.
      {"ToLineOfTheTextStays", "", "", "To: Bob||Text|", {}, "All", "Hello",
       " To: Bob\r\rText\r"},
      {"LongSubjectLineOfOlderDoors", "", "Tomorrow different said l",
       "\xFF@SUBJECT:Tomorrow different said long and more" + std::string(23, ' ') + "N|Text|",
       {}, "All", "Tomorrow different said long and more", " Text\r"},
      {"AtKludgesBecomeKludgeLines", "", "", "@MSGID: 1:2/3 abc|@TZ: 103c|Text|", {}, "All",
       "Hello", " \x01@MSGID: 1:2/3 abc\r\x01@TZ: 103c\rText\r"},
      {"HeadersDatBeforeQwkeLines", "", "Netmail subject that runs",
       "Subject: Netmail subject that runs on||Text|",
       MessageExtras{.to = "Somebody Else", .subject = "From HEADERS.DAT", .kludges = {"PID: X 1"},
                     .seen_by = "1/2 3"},
       "Somebody Else", "From HEADERS.DAT", " \x01PID: X 1\rText\rSEEN-BY: 1/2 3\r"},
      // UTF-8: LF ends the lines, code page 437 takes what it has; 0xE3 is a lead byte here.
      {"Utf8Text", "", "", "Gr\xC3\xBC\xC3\x9F\n\xE3\x81\x82\r\nEnd\n", MessageExtras{.utf8 = true},
       "All", "Hello", " Gr\x81\xE1\r?\rEnd\r"},
  };
  // One message taken through every case, as the driver keeps it, keeps nothing of the case
  // before.
  BlueWaveMessage reused;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QwkMessageFields header = Header();
    // The cases with a whole field in the text cut the header to the 25 characters it holds; the
    // longer line is accepted because it begins with exactly those.
    if (!c.header_to.empty()) header.to = c.header_to;
    if (!c.header_subject.empty()) header.subject = c.header_subject;
    const BlueWaveMessage m = MakeBlueWaveMessage(header, Blocks(c.text), c.extras ? &*c.extras : nullptr);
    EXPECT_EQ(m.to, c.to);
    EXPECT_EQ(m.subject, c.subject);
    EXPECT_EQ(m.text, c.dat);
    // The overload that fills an existing message has to replace what a case does not set, such as
    // the kludge and SEEN-BY lines of the HEADERS.DAT case when the UTF-8 case follows.
    MakeBlueWaveMessage(header, Blocks(c.text), c.extras ? &*c.extras : nullptr, &reused);
    EXPECT_EQ(std::tie(reused.from, reused.to, reused.subject, reused.date, reused.text, reused.flags,
                       reused.losses.missing),
              std::tie(m.from, m.to, m.subject, m.date, m.text, m.flags, m.losses.missing));
  }
}

// A number past 65535 becomes 0 instead of wrapping: a reference of 70000 would otherwise turn
// into 4464 and point at some other message. The status byte sets two independent flags: '-' read,
// '+' private, '*' both.
TEST(MakeBlueWaveMessageTest, NumbersFlagsDateAndOrigin) {
  struct Case {
    char status;
    std::uint32_t number, reference;
    std::uint16_t flags, msgnum, replyto;
  } cases[] = {{' ', 42, 0, 0, 42, 0},
               {'-', 65535, 65535, fti::kReadFlag, 65535, 65535},
               {'+', 65536, 70000, fti::kPrivateFlag, 0, 0},
               {'*', 1, 1, fti::kPrivateFlag | fti::kReadFlag, 1, 1}};
  for (const Case& c : cases) {
    QwkMessageFields header = Header();
    header.status = static_cast<std::uint8_t>(c.status);
    header.number = c.number;
    header.reference = c.reference;
    const BlueWaveMessage m = MakeBlueWaveMessage(header, Blocks("x"), nullptr);
    EXPECT_EQ(m.flags, c.flags) << c.status;
    EXPECT_EQ(m.number, c.msgnum) << c.number;
    EXPECT_EQ(m.reply_to, c.replyto) << c.reference;
    EXPECT_EQ(m.date, "15 Mar 26  14:22:00");
  }
  // The moment agrees with the header to the minute and adds the seconds, 07 in place of 00. The
  // address gives zone 2, net 250 and node 10.
  MessageExtras extras{.when_written = "20260315142207+0100 103c", .sender_net_addr = "2:250/10.3"};
  BlueWaveMessage m = MakeBlueWaveMessage(Header(), Blocks("x"), &extras);
  EXPECT_EQ(m.date, "15 Mar 26  14:22:07");
  EXPECT_EQ(m.zone, 2);
  EXPECT_EQ(m.net, 250);
  EXPECT_EQ(m.node, 10);
  const std::string long_name(40, 'n');
  extras = MessageExtras{.sender = long_name, .sender_net_addr = "no address"};
  // Into the message before, whose origin must not stay.
  MakeBlueWaveMessage(Header(), Blocks("x"), &extras, &m);
  EXPECT_EQ(m.from, std::string(35, 'n'));
  EXPECT_EQ(std::tie(m.zone, m.net, m.node), std::tuple(0, 0, 0));
}

// The date is read month first, with '-' or '/'. A month of 13 or letters leave the header's own
// text, joined by two blanks. Impossible seconds in the full moment, 99 here, cost the seconds
// alone, which fall back to 00.
TEST(BlueWaveDateTest, DamagedDatesStayAsWritten) {
  EXPECT_EQ(BlueWaveDate("12-31-99", "23:59", std::nullopt), "31 Dec 99  23:59:00");
  EXPECT_EQ(BlueWaveDate("01/02/03", "04:05", std::string("20030102040599")), "02 Jan 03  04:05:00");
  EXPECT_EQ(BlueWaveDate("13-01-99", "10:00", std::nullopt), "13-01-99  10:00");
  EXPECT_EQ(BlueWaveDate("ab-cd-ef", "10:00", std::nullopt), "ab-cd-ef  10:00");
}

}  // namespace
}  // namespace corvane
