// The QWK header's field access and the packet block of MESSAGES.DAT.
#include "formats/qwk_message.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(QwkMessageTest, MessagesPacketBlock) {
  QwkBlock block = MessagesPacketBlock();
  std::string text(block.begin(), block.end());
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(text.rfind("Produced by Qmail compatible Corvane", 0), 0u);
  // The length is given because the set begins with a NUL, which would otherwise end it at once.
  EXPECT_EQ(text.find_first_of(std::string("\0\r\n", 3)), std::string::npos);
  EXPECT_EQ(text.back(), ' ');  // blank-padded, no terminator
}

TEST(QwkMessageTest, HeaderFields) {
  QwkHeader header = QwkHeader::Blank();
  EXPECT_EQ(std::string(header.bytes.begin(), header.bytes.end()), std::string(128, ' '));
  header.SetText(qwk::kTo, qwk::kNameWidth, std::string(30, 'x'));  // cut at the width
  header.SetText(qwk::kFrom, qwk::kNameWidth, "Jane");              // blank-padded
  EXPECT_EQ(header.Text(qwk::kTo, qwk::kNameWidth), std::string(25, 'x'));
  EXPECT_EQ(header.Text(qwk::kFrom, qwk::kNameWidth), "Jane" + std::string(21, ' '));
  header.SetWord(qwk::kConference, 0x1234);
  // Words are stored low byte first.
  EXPECT_EQ(header.bytes[qwk::kConference], 0x34);
  EXPECT_EQ(header.bytes[qwk::kConference + 1], 0x12);

  // Blocks() joins the digits it finds and passes over the rest: " 1 2x " gives 12, and a field
  // without digits gives 0.
  struct Case {
    std::string field;
    std::int32_t blocks;
  } cases[] = {{"12    ", 12}, {"      ", 0}, {" 1 2x ", 12}, {"abcdef", 0}, {"999999", 999999}};
  for (const auto& c : cases) {
    header.SetText(qwk::kBlocks, qwk::kBlocksWidth, c.field);
    EXPECT_EQ(header.Blocks(), c.blocks) << c.field;
  }
}

}  // namespace
}  // namespace corvane
