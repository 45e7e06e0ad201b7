// The QWK header's field access and the packet block of MESSAGES.DAT.
#include "formats/qwk_message.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace corvane {
namespace {

TEST(QwkMessageTest, MessagesPacketBlock) {
  QwkBlock block = MessagesPacketBlock();
  std::string text(block.begin(), block.end());
  // Searching backwards from position 0 can only match at the front, so this is a test for a
  // prefix.
  EXPECT_EQ(text.rfind("Produced by Qmail compatible Corvane", 0), 0u);
  // The length is given because a plain literal would end at its first character, the NUL, and the
  // search would then look for nothing.
  EXPECT_EQ(text.find_first_of(std::string("\0\r\n", 3)), std::string::npos);
  EXPECT_EQ(text.back(), ' ');  // blank-padded, no terminator
}

TEST(QwkMessageTest, HeaderFields) {
  QwkHeader header = QwkHeader::Blank();
  EXPECT_EQ(std::string(header.bytes.begin(), header.bytes.end()), std::string(128, ' '));
  header.SetText(qwk::kTo, qwk::kNameWidth, std::string(30, 'x'));  // cut at the width
  header.SetText(qwk::kFrom, qwk::kNameWidth, "Jane");              // blank-padded
  EXPECT_EQ(header.Text(qwk::kTo, qwk::kNameWidth), std::string(25, 'x'));
  // Text returns the whole field with its padding: 4 letters and 21 blanks make 25. Trimming is
  // left to ParseQwkHeader.
  EXPECT_EQ(header.Text(qwk::kFrom, qwk::kNameWidth), "Jane" + std::string(21, ' '));
  header.SetWord(qwk::kConference, 0x1234);
  // The conference number is stored low byte first.
  EXPECT_EQ(header.bytes[qwk::kConference], 0x34);
  EXPECT_EQ(header.bytes[qwk::kConference + 1], 0x12);

  // Blocks() gathers the digits and skips whatever else is in the field, so " 1 2x " reads as 12,
  // and a field without digits reads as 0.
  struct Case {
    std::string field;
    std::int32_t blocks;
  } cases[] = {{"12    ", 12}, {"      ", 0}, {" 1 2x ", 12}, {"abcdef", 0}, {"999999", 999999}};
  for (const auto& c : cases) {
    // The blank padding clears what the case before left in the field.
    header.SetText(qwk::kBlocks, qwk::kBlocksWidth, c.field);
    EXPECT_EQ(header.Blocks(), c.blocks) << c.field;
  }
}

TEST(QwkMessageTest, ParseQwkHeaderTakesFieldsAsAReaderDoes) {
  QwkHeader header = QwkHeader::Blank();
  header.bytes[qwk::kStatus] = '*';
  header.SetText(qwk::kNumber, qwk::kNumberWidth, "  70000");
  header.SetText(qwk::kDate, qwk::kDateWidth, "03-15-26");
  header.SetText(qwk::kTime, qwk::kTimeWidth, "14:22");
  // The explicit length carries the two NULs into the field; they end up between the name and the
  // blank padding, so both kinds must be trimmed.
  header.SetText(qwk::kTo, qwk::kNameWidth, std::string("Bob\0\0", 5));  // NUL padding goes too
  header.SetText(qwk::kFrom, qwk::kNameWidth, "Jane Roe  ");
  // Only the end of a text is trimmed, since a leading blank may belong to the subject.
  header.SetText(qwk::kSubject, qwk::kNameWidth, " Leading blank stays");
  header.SetText(qwk::kReference, qwk::kReferenceWidth, "17");
  header.SetText(qwk::kBlocks, qwk::kBlocksWidth, "3");
  // 513 is 0x0201, two different bytes, so reading them in the wrong order would give 258.
  header.SetWord(qwk::kConference, 513);
  const QwkMessageFields f = ParseQwkHeader(header);
  EXPECT_EQ(f.status, '*');
  EXPECT_EQ(f.number, 70000u);
  EXPECT_EQ(f.date, "03-15-26");
  EXPECT_EQ(f.time, "14:22");
  EXPECT_EQ(f.to, "Bob");
  EXPECT_EQ(f.from, "Jane Roe");
  EXPECT_EQ(f.subject, " Leading blank stays");
  EXPECT_EQ(f.reference, 17u);
  EXPECT_EQ(f.blocks, 3);
  EXPECT_EQ(f.conference, 513);
  EXPECT_TRUE(QwkStatusIsPrivate(f.status));
  EXPECT_TRUE(QwkStatusIsRead(f.status));

  // Unlike Blocks(), a blocks field with anything but digits and blanks is unreadable, so
  // a damaged header is not taken for one of 12 blocks.
  for (const auto& [field, blocks] : std::vector<std::pair<std::string, std::int64_t>>{
           {"12    ", 12}, {"      ", -1}, {" 1 2x ", -1}, {"0     ", 0}, {"999999", 999999}}) {
    // The same fields as for Blocks() above, with two other answers: the blank field and " 1 2x "
    // give -1. A readable "0" stays 0, so zero blocks and an unreadable count remain distinct.
    header.SetText(qwk::kBlocks, qwk::kBlocksWidth, field);
    EXPECT_EQ(ParseQwkHeader(header).blocks, blocks) << field;
  }
  // One status character carries both facts: "+" and "*" are private, "-" and "*" are read. A
  // character outside these, such as "V", counts as neither.
  for (const auto& [status, is_private, is_read] : std::vector<std::tuple<char, bool, bool>>{
           {' ', false, false}, {'-', false, true}, {'+', true, false}, {'*', true, true}, {'V', false, false}}) {
    EXPECT_EQ(QwkStatusIsPrivate(status), is_private) << status;
    EXPECT_EQ(QwkStatusIsRead(status), is_read) << status;
  }
}

}  // namespace
}  // namespace corvane
