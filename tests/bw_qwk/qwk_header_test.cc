// The QWK header of a converted message: fields, both date forms, flags and numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "modes/bw_qwk/dates.h"
#include "modes/bw_qwk/qwk_header.h"
#include "formats/little_endian.h"

namespace corvane {
namespace {

// Puts text at the start of a fixed-width field and leaves NUL bytes after it. A text as long as
// the field or longer is cut at width and leaves no NUL, which the full-width cases below depend
// on. The size comes from the string, so NUL bytes inside text are copied too.
void SetField(FtiRecord& record, std::size_t offset, std::size_t width, const std::string& text) {
  // Without this clearing, a short value would keep the tail of the one before: "05 Mar 93" set
  // over the default date would still be followed by its time.
  std::memset(record.data() + offset, 0, width);
  std::memcpy(record.data() + offset, text.data(), std::min(width, text.size()));
}

// The record starts as all zeros, so flags and reply number are 0 until a test sets them.
FtiRecord Record() {
  FtiRecord record{};
  SetField(record, fti::kFromName, fti::kFromNameWidth, "Jane Roe");
  SetField(record, fti::kToName, fti::kToNameWidth, "John Smith");
  SetField(record, fti::kSubject, fti::kSubjectWidth, "Greetings");
  SetField(record, fti::kDate, fti::kDateWidth, "05 Mar 93  14:22:07");
  PutWord(record.data() + fti::kMessageNumber, 42);
  return record;
}

// Gives the full width, so expected values must include the padding, be it blanks or NULs.
std::string Field(const QwkHeader& header, std::size_t offset, std::size_t width) {
  return header.Text(offset, width);
}

TEST(BuildQwkHeaderTest, EveryField) {
  FtiRecord record = Record();
  PutWord(record.data() + fti::kReplyTo, 17);
  // 256 bytes of text are two 128-byte blocks, and the header's own block makes the "3" expected
  // below. The logical number keeps its low 16 bits as the conference does: 65537 becomes 1.
  QwkHeader header = BuildQwkHeader(record, 256, 70001, 65537);
  std::string expected = std::string(" 42     03-05-9314:22") + "John Smith               " +
                         "Jane Roe                 " + "Greetings                " +
                         std::string(12, ' ') + "17      " + "3     ";
  // The compared bytes are status 1, number 7, date 8, time 5, three names of 25, 12 blanks,
  // reference 8 and blocks 6, together 122.
  EXPECT_EQ(std::string(header.bytes.begin(), header.bytes.begin() + 122), expected);
  EXPECT_EQ(header.bytes[qwk::kActive], 0xE1);
  EXPECT_EQ(header.Word(qwk::kConference), 70001 & 0xFFFF);  // low 16 bits
  EXPECT_EQ(header.Word(qwk::kLogicalNumber), 1);
  EXPECT_EQ(header.bytes[qwk::kNetTag], 0x00);
}

TEST(BuildQwkHeaderTest, FlagsNumbersAndCuts) {
  FtiRecord record = Record();
  PutWord(record.data() + fti::kFlags, 0x0003);
  PutWord(record.data() + fti::kMessageNumber, 65535);
  SetField(record, fti::kSubject, fti::kSubjectWidth, std::string(40, 'S'));
  SetField(record, fti::kToName, fti::kToNameWidth, std::string(36, 'T'));  // no NUL at all
  QwkHeader header = BuildQwkHeader(record, 128, 0, 1);
  EXPECT_EQ(header.bytes[qwk::kStatus], '*');
  EXPECT_EQ(Field(header, qwk::kNumber, qwk::kNumberWidth), "65535  ");
  // With no reply number set, the field holds a written zero, not blanks.
  EXPECT_EQ(Field(header, qwk::kReference, qwk::kReferenceWidth), "0       ");
  EXPECT_EQ(Field(header, qwk::kSubject, qwk::kNameWidth), std::string(25, 'S'));
  EXPECT_EQ(Field(header, qwk::kTo, qwk::kNameWidth), std::string(25, 'T'));
  EXPECT_EQ(Field(header, qwk::kBlocks, qwk::kBlocksWidth), "2     ");

  // Only bit 0x0001 differs from the flags above, so that bit brings the '*' and 0x0002 alone
  // leaves a blank.
  PutWord(record.data() + fti::kFlags, 0x0002);
  EXPECT_EQ(BuildQwkHeader(record, 128, 0, 1).bytes[qwk::kStatus], ' ');
}

// Lengths run from an empty name to one that fills the field, where SetField cuts off both the NUL
// and the J's.
TEST(BuildQwkHeaderTest, NamesEndAtTheirNulWhateverFollows) {
  for (std::size_t length = 0; length <= fti::kToNameWidth; ++length) {
    FtiRecord record = Record();
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('A' + i % 26);
    // Bytes after the NUL are left over from elsewhere and never shown.
    std::string field = name + '\0' + std::string(80, 'J');
    SetField(record, fti::kToName, fti::kToNameWidth, field);
    SetField(record, fti::kFromName, fti::kFromNameWidth, field);
    SetField(record, fti::kSubject, fti::kSubjectWidth, field);
    const QwkHeader header = BuildQwkHeader(record, 128, 0, 1);
    std::string shown = name.substr(0, qwk::kNameWidth);
    // After the cut to 25, this pads shorter names with blanks: length 3 gives "ABC" and 22
    // blanks, length 30 gives A to Y.
    shown.resize(qwk::kNameWidth, ' ');
    for (std::size_t at : {qwk::kTo, qwk::kFrom, qwk::kSubject})
      EXPECT_EQ(Field(header, at, qwk::kNameWidth), shown) << length << " at " << at;
  }
}

// Day, year and time are copied as they stand, so an empty date yields NUL bytes there, while the
// month that is not found becomes "00".
TEST(DateTextTest, Forms) {
  struct Case {
    std::string text;  // NUL-padded to 20 bytes
    std::string date, time;
  } cases[] = {
      {"05 Mar 93  14:22:07", "03-05-93", "14:22"},
      {"05 mar 93  14:22:07", "03-05-93", "14:22"},
      {"31 Dec 99  23:59:59", "12-31-99", "23:59"},
      {"01 Xyz 93  00:00:00", "00-01-93", "00:00"},  // unknown month name
      {"01 EBM 93  00:00:00", "02-01-93", "00:00"},  // a piece across FEB and MAR still counts
      {"12-31-93  23:59", "12-31-93", "23:59"},
      {"12-31-93 23:59", "12-31-93", "23:59"},          // one blank, as mail doors write it
      {"05 Mar 93", "03-05-93", std::string(5, '\0')},  // ends before its time part
      {"", std::string("00-\0\0-\0\0", 8), std::string(5, '\0')},
  };
  for (const auto& c : cases) {
    FtiRecord record = Record();
    SetField(record, fti::kDate, fti::kDateWidth, c.text);
    QwkHeader header = BuildQwkHeader(record, 128, 0, 1);
    EXPECT_EQ(Field(header, qwk::kDate, qwk::kDateWidth), c.date) << c.text;
    EXPECT_EQ(Field(header, qwk::kTime, qwk::kTimeWidth), c.time) << c.text;
  }
  // Every piece of three letters of the names, at its first place in them.
  const std::string names = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
  for (std::size_t at = 0; at + 3 <= names.size(); ++at) {
    FtiRecord record = Record();
    SetField(record, fti::kDate, fti::kDateWidth, "01 " + names.substr(at, 3) + " 93  00:00:00");
    // Whole-number division gives a piece the month in which it begins: FEB at 3 gives 6 / 3 = 2,
    // EBM at 4 gives 7 / 3 = 2, and DEC at 33 gives 12.
    const int month = static_cast<int>(names.find(names.substr(at, 3)) + 3) / 3;
    const std::string digits = {char('0' + month / 10), char('0' + month % 10)};
    EXPECT_EQ(Field(BuildQwkHeader(record, 128, 0, 1), qwk::kDate, 2), digits)
        << names.substr(at, 3);
  }
  // The form test must tell numeric dates, copied unchanged, from those whose month name needs
  // looking up.
  FtiRecord record = Record();
  SetField(record, fti::kDate, fti::kDateWidth, "12-31-93  23:59");
  EXPECT_TRUE(IsQwkDateForm(DateText(record.data() + fti::kDate, fti::kDateWidth)));
  SetField(record, fti::kDate, fti::kDateWidth, "31 Dec 93  23:59:00");
  EXPECT_FALSE(IsQwkDateForm(DateText(record.data() + fti::kDate, fti::kDateWidth)));
}

}  // namespace
}  // namespace corvane
