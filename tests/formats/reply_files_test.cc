/*
 * Checks the builders of two reply file headers and of the record pair made for a reply, then the
 * functions that pick a conference, count records and judge or number file names. Record tests
 * describe a reply, turn it into a header with HeaderOf and give that to the builder. The two
 * whole-record comparisons use literal offsets, so a field that moves fails. A zone must be in
 * place before a record is built, because the stored time depends on it.
 */
#include "formats/reply_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testing/fault_host.h"
#include "testing/reply_packet_writer.h"
#include "testing/scoped_time_zone.h"
#include "testing/temp_dir.h"

namespace corvane {
namespace {

using testing::FaultRuntime;
using testing::kFiveHoursWest;
using testing::QwkReply;
using testing::ScopedTimeZone;
using testing::TempDir;

// Copies by length, not up to a zero, so comparisons cover zero padding and bytes after an
// embedded zero.
std::string Bytes(std::span<const std::uint8_t> field) {
  return std::string(field.begin(), field.end());
}

QwkHeader HeaderOf(const QwkReply& reply) {
  std::string bytes = testing::QwkReplyHeader(reply, 1);
  QwkHeader header;
  std::copy(bytes.begin(), bytes.end(), header.bytes.begin());
  return header;
}

TEST(UpiHeaderTest, CarriesIdAndTagAndFreshFillerBelow255) {
  std::unique_ptr<Host> host = MakePosixHost("corvane");
  UpiHeader first = BuildUpiHeader(*host);
  UpiHeader second = BuildUpiHeader(*host);
  EXPECT_EQ(Bytes(std::span(first).first(9)), std::string("Corvane \0", 9));
  EXPECT_EQ(Bytes(std::span(first).subspan(9, 5)), Bytes(std::span(second).subspan(9, 5)));
  EXPECT_EQ(first[13], 0);
  for (std::size_t k = 14; k < kUpiHeaderSize; ++k) EXPECT_NE(first[k], 255) << k;
  EXPECT_NE(Bytes(std::span(first).subspan(14)), Bytes(std::span(second).subspan(14)));
}

TEST(UpiHeaderTest, FillerSkipsEveryDrawn255) {
  std::string filler;
  // The bytes run from 254 down to 214 without a repeat, so a lost or reordered byte shows in the
  // comparison. The 41 of them fill the header from offset 14 to its end at 55.
  for (int k = 0; k < 41; ++k) filler += static_cast<char>(254 - k);
  // Three 255s among the first 41 bytes drawn: the header draws again for the three it lacks.
  FaultRuntime run;
  // 1 + 19 + 2 + 19 queued bytes make the first 41, of which 38 are usable. The last three, 216,
  // 215 and 214, wait in the queue for the second draw.
  run.host.QueueRandomBytes("\xFF" + filler.substr(0, 19) + "\xFF\xFF" + filler.substr(19));
  UpiHeader header = BuildUpiHeader(run.host);
  EXPECT_EQ(Bytes(std::span(header).subspan(14)), filler);
}

TEST(UplHeaderTest, EveryByteAsDoorsReadIt) {
  std::string inf = testing::InfFile(std::string(43, 'L'), "Alias", {});
  UplHeader header = BuildUplHeader(
      std::span(reinterpret_cast<const std::uint8_t*>(inf.data()), 162));
  std::string bytes = Bytes(header);
  std::string expected(256, '\0');
  // Each replace in this test puts in as many bytes as it takes out, so the string stays at 256
  // bytes and later offsets hold. Two blanks fill the name to nine bytes.
  expected.replace(0, 9, "Corvane  ");
  std::string text = "BlueWave <-> QWK message converter by Harwick";
  text.resize(80, ' ');
  expected.replace(32, 80, text);
  expected[112] = 0x00;  // header length 256
  expected[113] = 0x01;
  expected[114] = 0x40;  // record length 320
  expected[115] = 0x01;
  expected.replace(116, 43, std::string(43, 'L'));
  expected.replace(160, 5, "Alias");
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(bytes[159], '\0');
}

struct NameCase {
  const char* qwk;     // the 25-byte QWK field, blank-padded by the writer
  std::string stored;  // the 36 bytes of the record field
};

TEST(ReplyRecordsTest, TextsWithoutTheirBlankPadding) {
  const NameCase cases[] = {
      {"ALL", "ALL" + std::string(33, '\0')},
      {"JOHN SMITH", "JOHN SMITH" + std::string(26, '\0')},
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRSTUVWXY" + std::string(11, '\0')},
      {"", std::string(36, '\0')},
  };
  FaultRuntime run;
  for (const NameCase& c : cases) {
    QwkReply reply;
    reply.from = c.qwk;
    reply.to = c.qwk;
    reply.subject = c.qwk;
    ReplyRecords records = BuildReplyRecords(run.rt.host, HeaderOf(reply), "1.001", "1");
    EXPECT_EQ(Bytes(records.upi.Field(upi::kFrom, 36)), c.stored) << c.qwk;
    EXPECT_EQ(Bytes(records.upi.Field(upi::kTo, 36)), c.stored) << c.qwk;
    EXPECT_EQ(Bytes(records.upl.Field(upl::kFrom, 36)), c.stored) << c.qwk;
    EXPECT_EQ(Bytes(records.upl.Field(upl::kTo, 36)), c.stored) << c.qwk;
    EXPECT_EQ(Bytes(records.upi.Field(upi::kSubject, 36)), c.stored) << c.qwk;
    // The subject goes on for another 36 bytes in this record. A QWK subject of at most 25 bytes
    // does not reach them, so they must stay zero.
    EXPECT_EQ(Bytes(records.upl.Field(upl::kSubject + 36, 36)), std::string(36, '\0'));
  }
}

TEST(ReplyRecordsTest, EveryOtherFieldOfBothRecords) {
  FaultRuntime run;
  ScopedTimeZone zone(kFiveHoursWest);
  QwkReply reply;
  reply.date = "12-31-70";
  reply.time = "19:00";
  reply.conference = 65535;
  ReplyRecords records = BuildReplyRecords(run.rt.host, HeaderOf(reply), "65535.001", "65535");

  std::string upi(184, '\0');
  upi.replace(0, 10, "JOHN SMITH");
  upi.replace(36, 3, "ALL");
  upi.replace(72, 5, "Hello");
  // 19:00 five hours west of UTC is midnight of 1 January 1971, second 31,536,000, and the record
  // adds 30. The four bytes are that sum, 0x01E1339E, lowest byte first.
  upi.replace(144, 4, "\x9E\x33\xE1\x01");  // 31,536,030
  upi.replace(148, 9, "65535.001");
  upi.replace(161, 5, "65535");
  upi[183] = 0x02;  // reply_flags 512
  EXPECT_EQ(Bytes(records.upi.bytes), upi);

  std::string upl(320, '\0');
  // The two records share their first 144 bytes; after that the same values sit at other offsets,
  // the time at 156 instead of 144.
  upl.replace(0, 144, upi.substr(0, 144));
  upl.replace(156, 4, "\x9E\x33\xE1\x01");
  upl.replace(164, 9, "65535.001");
  upl.replace(177, 5, "65535");
  EXPECT_EQ(Bytes(records.upl.bytes), upl);
}

TEST(ReplyRecordsTest, UnixTimeByTheZoneOfTzAndTwoDigitYears) {
  struct Case {
    std::optional<std::string> tz;
    const char* date;
    const char* time;
    std::int32_t unix_time;
  };
  // The expected values are the minute given plus 30 seconds: 19:00 UTC on 12-31-70 is 31,518,000,
  // stored as 31,518,030, and Berlin, an hour east, gets 3,600 less. Year 70 means 1970 but 69
  // means 2069, so the last case hits the upper limit instead of going below zero.
  const Case cases[] = {
      {kFiveHoursWest, "12-31-70", "19:00", 31536030},
      {"EST5EDT", "07-15-26", "10:30", 1784125830},  // summer time: four hours west
      {"Europe/Berlin", "12-31-70", "19:00", 31514430},
      {"Asia/Kolkata", "12-31-70", "19:00", 31498230},
      {"UTC", "12-31-70", "19:00", 31518030},
      {"no such zone", "12-31-70", "19:00", 31518030},  // unreadable: UTC
      {"UTC", "12-31-99", "23:59", 946684770},
      {"UTC", "02-29-00", "00:00", 951782430},  // 2000 is a leap year
      {"UTC", "01-15-05", "10:00", 1105783230},
      // Beyond the 32-bit time: its last second, never a wrapped one.
      {"UTC", "12-31-69", "23:59", 2147483647},
  };
  FaultRuntime run;
  ScopedTimeZone zone(std::nullopt);
  for (const Case& c : cases) {
    zone.Set(c.tz);
    QwkReply reply;
    reply.date = c.date;
    reply.time = c.time;
    ReplyRecords records = BuildReplyRecords(run.rt.host, HeaderOf(reply), "1.001", "1");
    EXPECT_EQ(records.upi.Long(upi::kUnixTime), c.unix_time) << c.tz.value_or("unset") << " " << c.date;
    EXPECT_EQ(records.upl.Long(upl::kUnixTime), c.unix_time);
  }
}

TEST(ReplyRecordsTest, PrivacyAndReplyToNumber) {
  struct Case {
    char status;
    const char* reference;
    std::uint8_t upi_flags;  // byte 182
    std::uint16_t attribute;
    std::uint32_t reply_to;
  };
  // '*' and '+' mark the reply private, ' ' and '-' do not. A reference counts when it is a whole
  // number above zero: "1234" sets 0x0020 and is stored, "12ab" is ignored, and '*' with a number
  // gives 0x0002 | 0x0020 = 0x0022.
  const Case cases[] = {
      {' ', "", 0x00, 0x0000, 0},       {'*', "", 0x40, 0x0002, 0},
      {'+', "", 0x40, 0x0002, 0},       {'-', "", 0x00, 0x0000, 0},
      {' ', "1234", 0x00, 0x0020, 1234}, {'*', "99999999", 0x40, 0x0022, 99999999},
      {' ', "0", 0x00, 0x0000, 0},      {' ', "12ab", 0x00, 0x0000, 0},
  };
  FaultRuntime run;
  for (const Case& c : cases) {
    QwkReply reply;
    reply.status = c.status;
    reply.reference = c.reference;
    ReplyRecords records = BuildReplyRecords(run.rt.host, HeaderOf(reply), "1.001", "1");
    EXPECT_EQ(records.upi.bytes[182], c.upi_flags) << c.status << c.reference;
    EXPECT_EQ(records.upi.bytes[183], 0x02);
    EXPECT_EQ(records.upl.Word(upl::kAttribute), c.attribute) << c.status << c.reference;
    EXPECT_EQ(static_cast<std::uint32_t>(records.upl.Long(upl::kReplyTo)), c.reply_to);
  }
}

TEST(ReplyConferenceTest, BinaryFieldOrTheNumberOldReadersWrite) {
  struct Case {
    std::uint16_t binary;
    const char* number;
    std::uint16_t expected;
  };
  // The binary field wins unless it is 0 or 0x2020, two blanks; then the text is tried. Text that
  // is no number or is past 65535 leaves the binary value, so "abc" gives back 0x2020 and "65536"
  // gives 0.
  const Case cases[] = {
      {12, "99", 12},      {0, "7", 7},         {0x2020, "300", 300}, {0x2020, "65535", 65535},
      {0, "65536", 0},     {0x2020, "abc", 0x2020}, {0, "", 0},      {65535, "1", 65535},
  };
  for (const Case& c : cases) {
    QwkReply reply;
    reply.conference_field = c.binary;
    reply.number = std::string(c.number);
    EXPECT_EQ(ReplyConference(HeaderOf(reply)), c.expected) << c.binary << " " << c.number;
  }
}

TEST(ReplyRecordCountTest, WholeRecordsAfterTheHeader) {
  // A size below the 55-byte header counts as none, and part of a 184-byte record is dropped: 55 +
  // 2 * 184 + 100 gives 2.
  const std::pair<std::int64_t, std::int32_t> cases[] = {
      {0, 0}, {54, 0}, {55, 0}, {55 + 183, 0}, {55 + 184, 1}, {55 + 2 * 184 + 100, 2},
      {55 + 40000LL * 184, 40000},  // no 16-bit wrap into "no replies"
  };
  for (auto [size, count] : cases) EXPECT_EQ(ReplyRecordCount(size), count) << size;
}

TEST(ReplyFileNameTest, OnlyPlainNamesInsideTheReplyDirectory) {
  for (const char* name : {"12.001", "00000.MSG", "a..b", "x"})
    EXPECT_TRUE(IsPlainReplyFileName(name)) << name;
  for (const char* name : {"", ".", "..", "../12.001", "sub/12.001", "..\\x", "\\etc\\passwd",
                           "/etc/passwd", "C:12.001", "12.001 ", "12.001\r", " "})
    EXPECT_FALSE(IsPlainReplyFileName(name)) << name;
}

TEST(ReplyExtensionTest, DigitsThenALetterThenTwoLetters) {
  // Digits cover 1 to 999, a letter with two digits the next 2,600 up to 3599, and two letters
  // with a digit the 6,760 after that, so the limit is 10359. For example, 3610 is 10 past 3600,
  // one full run of the last digit, hence AB0.
  const std::pair<int, const char*> cases[] = {
      {1, "001"},   {42, "042"},   {999, "999"},   {1000, "A00"},   {1099, "A99"},
      {1100, "B00"}, {3599, "Z99"}, {3600, "AA0"}, {3609, "AA9"}, {3610, "AB0"},
      {3860, "BA0"}, {kReplyNumberLimit, "ZZ9"},
  };
  for (auto [number, extension] : cases) {
    EXPECT_EQ(ReplyExtension(number), extension) << number;
    EXPECT_EQ(ReplyNumberOf(extension), number) << extension;
  }
  // Every number has its own extension, and it reads back (in any letter case).
  std::set<std::string> seen;
  for (int number = 1; number <= kReplyNumberLimit; ++number) {
    std::string extension = ReplyExtension(number);
    ASSERT_TRUE(seen.insert(extension).second) << extension;
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_EQ(ReplyNumberOf(extension), number) << extension;
  }
  // Nothing else is of the scheme: no reply set's own file, no other order of kinds.
  for (const char* other : {"000", "UPI", "UPL", "MSG", "A0B", "0A0", "00A", "AA", "A000", "1", "", "A-0"})
    EXPECT_EQ(ReplyNumberOf(other), 0) << other;
}

}  // namespace
}  // namespace corvane
