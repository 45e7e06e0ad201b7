/*
 * Checks the conversions between FTN control lines and the forms other formats need: HEADERS.DAT
 * fields, net addresses, Message-IDs and written times with a zone. Most tables run a value one
 * way and then back, so an entry also records what a round trip normalises, such as a keyword's
 * case or an added colon. Input that cannot be converted yields an empty optional.
 */
#include "formats/ftn_kludges.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace corvane {
namespace {

// Keywords with a key of their own travel as the bare value, and the line is rebuilt from the key:
// "chrs" returns as "CHRS", and "FLAGS DIR" gains a colon. The others travel whole under
// kOtherKludgeKey and return unchanged, which is why "INTL" stays without a colon.
TEST(KludgeTest, SplitAndHeadersKeysBothWays) {
  struct Case {
    std::string line, keyword, value, key;  // key empty: an X-FTN-Kludge
    std::string back;                       // the kludge line the HEADERS.DAT field gives
  };
  const Case cases[] = {
      {"MSGID: 2:250/10.3 5e6f7a8b", "MSGID", "2:250/10.3 5e6f7a8b", "X-FTN-MSGID",
       "MSGID: 2:250/10.3 5e6f7a8b"},
      {"REPLY: 2:250/1 1234abcd", "REPLY", "2:250/1 1234abcd", "X-FTN-REPLY",
       "REPLY: 2:250/1 1234abcd"},
      {"PID: SomeEditor 1.0", "PID", "SomeEditor 1.0", "X-FTN-PID", "PID: SomeEditor 1.0"},
      {"chrs: UTF-8 4", "chrs", "UTF-8 4", "X-FTN-CHRS", "CHRS: UTF-8 4"},
      {"FLAGS DIR", "FLAGS", "DIR", "X-FTN-Flags", "FLAGS: DIR"},
      {"TZUTC: 0100", "TZUTC", "0100", "", "TZUTC: 0100"},
      {"INTL 2:250/10 1:2/3", "INTL", "2:250/10 1:2/3", "", "INTL 2:250/10 1:2/3"},
      {"FMPT 3", "FMPT", "3", "", "FMPT 3"},
      {"NOVALUE", "NOVALUE", "", "", "NOVALUE"},
  };
  for (const Case& c : cases) {
    Kludge k = SplitKludge(c.line);
    EXPECT_EQ(k.keyword, c.keyword) << c.line;
    EXPECT_EQ(k.value, c.value) << c.line;
    EXPECT_EQ(HeadersKeyOfKludge(k.keyword), c.key) << c.line;
    // With no key of its own the field's value must be the whole line; the value alone would lose
    // the keyword.
    const std::optional<std::string> back =
        c.key.empty() ? KludgeLineOfHeadersField(kOtherKludgeKey, c.line)
                      : KludgeLineOfHeadersField(c.key, c.value);
    EXPECT_EQ(back, c.back) << c.line;
  }
  // Field names match in any case. A name that stands for no kludge line gives nothing, even when
  // it begins with X-FTN-.
  EXPECT_EQ(KludgeLineOfHeadersField("x-ftn-msgid", "1:2/3 4"), "MSGID: 1:2/3 4");
  EXPECT_EQ(KludgeLineOfHeadersField("X-FTN-SEEN-BY", "250/10"), std::nullopt);
  EXPECT_EQ(KludgeLineOfHeadersField("Subject", "x"), std::nullopt);
}

TEST(NetAddressTest, ParseAndText) {
  struct Case {
    std::string text;
    std::optional<NetAddress> address;
    std::string written;
  };
  // A missing point reads as 0, and a point of 0 is not written, so "2:250/10" survives unchanged.
  // A domain after "@" is accepted but dropped. Each part must fit 16 bits, and text left over
  // after the address refuses it.
  const Case cases[] = {
      {"2:250/10", NetAddress{2, 250, 10, 0}, "2:250/10"},
      {"2:250/10.3", NetAddress{2, 250, 10, 3}, "2:250/10.3"},
      {"65535:65535/65535.65535", NetAddress{65535, 65535, 65535, 65535}, "65535:65535/65535.65535"},
      {"1:2/3@fidonet", NetAddress{1, 2, 3, 0}, "1:2/3"},
      {"2:250", std::nullopt, ""},
      {"2:250/", std::nullopt, ""},
      {"2:250/10.", std::nullopt, ""},
      {"2:250/10 x", std::nullopt, ""},
      {"2:70000/1", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseNetAddress(c.text), c.address) << c.text;
    if (c.address) {
      EXPECT_EQ(NetAddressText(*c.address), c.written);
    }
  }
  // INTL names the destination first and the origin second; swapping them would turn a reply
  // round.
  std::optional<IntlAddresses> intl = ParseIntl("2:250/10 1:2/3");
  ASSERT_TRUE(intl.has_value());
  EXPECT_EQ(intl->destination, (NetAddress{2, 250, 10, 0}));
  EXPECT_EQ(intl->origin, (NetAddress{1, 2, 3, 0}));
  EXPECT_FALSE(ParseIntl("2:250/10").has_value());
}

TEST(MessageIdTest, OfMsgidValues) {
  // An address followed by a serial becomes serial@address. A value of another shape is kept
  // whole, with its blanks turned into underscores so that the id stays one word.
  EXPECT_EQ(MessageIdOfMsgid("2:250/10.3 5e6f7a8b"), "<5e6f7a8b@2:250/10.3>");
  EXPECT_EQ(MessageIdOfMsgid("odd form with blanks"), "<odd_form_with_blanks>");
  EXPECT_EQ(MessageIdOfMsgid("single"), "<single>");
}

TEST(WhenWrittenTest, ZonesAndTexts) {
  struct Case {
    std::string tzutc;
    std::optional<int> minutes;
    std::string when_written;  // of 2026-03-15 14:22:07 in that zone
  };
  // The last word is hexadecimal: the minutes from UTC, with 0x1000 added for east and 0x2000 for
  // west. So +60 is 0x1000 + 0x3c = 103c, and -300 is 0x2000 + 0x12c = 212c. Zero has no mark. A
  // TZUTC needs four digits, and its sign may be left out.
  const Case cases[] = {
      {"0100", 60, "20260315142207+0100 103c"},
      {"-0500", -300, "20260315142207-0500 212c"},
      {"+0530", 330, "20260315142207+0530 114a"},
      {"0000", 0, "20260315142207+0000 0"},
      {"100", std::nullopt, ""},
      {"2500", std::nullopt, ""},
      {"01x0", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseTzutc(c.tzutc), c.minutes) << c.tzutc;
    // Without minutes there is no time to build, and reading the empty optional would be
    // undefined.
    if (!c.minutes) continue;
    WrittenTime t{2026, 3, 15, 14, 22, 7, *c.minutes};
    EXPECT_EQ(WhenWrittenText(t), c.when_written);
    EXPECT_EQ(ParseWhenWritten(c.when_written), t);
  }
  // Beyond a packet's dates the text keeps printf's widths and signs.
  const std::pair<WrittenTime, std::string> odd_times[] = {
      {{5, 12, 31, 23, 59, 60, 1439}, "00051231235960+2359 159f"},
      {{1987, 1, 2, 3, 4, 5, -1}, "19870102030405-0001 2001"},
      {{12345, 1, 1, 0, 0, 0, 0}, "123450101000000+0000 0"},
      {{2026, -1, 1, 0, 0, 0, 0}, "2026-101000000+0000 0"},
      {{2026, 1, 1, 100, 0, 0, 0}, "202601011000000+0000 0"},
      {{2026, 1, 1, 0, 0, 0, -6000}, "20260101000000-10000 3770"},
  };
  for (const auto& [time, text] : odd_times) EXPECT_EQ(WhenWrittenText(time), text);
  EXPECT_EQ(ParseWhenWritten("20260315142207+0100"),
            (WrittenTime{2026, 3, 15, 14, 22, 7, 60}));  // the zone word is not needed
  // Parsing is stricter than writing: month 13 is refused, and so is a date and time of 13 digits
  // where 14 are needed.
  EXPECT_EQ(ParseWhenWritten("20261315142207+0100"), std::nullopt);
  EXPECT_EQ(ParseWhenWritten("2026031514220"), std::nullopt);
}

}  // namespace
}  // namespace corvane
