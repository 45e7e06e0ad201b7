#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "modes/bw_qwk/extended_message.h"

namespace corvane {
namespace {

// The scan skips long plain stretches in blocks: what it finds must not depend on where in
// a block (or in the tail after the last one) a control line, a 0xE3 or a UTF-8 character
// sits.
TEST(TextScanTest, FindsMarksWhereverTheySit) {
  struct Case {
    const char* name;
    std::string lead;  // before the plain text: decides whether the text can be UTF-8
    std::string piece;
    std::size_t control_lines;
    std::int64_t line_ends;
    bool valid_utf8, utf8;
  };
  const Case cases[] = {
      {"control line", "", "\r\x01PID: x\r", 1, 0, true, false},
      {"0xE3 after a CP437 byte", "\x8B", "\xE3", 0, 1, false, false},
      {"0xE3 in a UTF-8 character", "", "\xE3\x81\x82", 0, 1, true, true},
      {"two-byte character", "", "\xC3\xA9", 0, 0, true, true},
      {"invalid UTF-8", "", "\xC3(", 0, 0, false, false},
      {"plain", "", "", 0, 0, true, false},
  };
  for (const Case& c : cases) {
    for (std::size_t at = 0; at <= 200; ++at) {
      const std::string text = c.lead + std::string(at, 'a') + c.piece + std::string(150, 'b');
      ExtendedMessage message;
      const bool utf8 = ScanExtendedText(text, &message);
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(at));
      EXPECT_EQ(utf8, c.utf8);
      EXPECT_EQ(message.control_lines.size(), c.control_lines);
      if (c.control_lines > 0) {
        EXPECT_EQ(message.control_lines[0].keyword, "PID");
      }
      EXPECT_EQ(message.line_end_bytes, c.line_ends);
      EXPECT_EQ(message.valid_utf8, c.valid_utf8);
    }
  }
}

// The reflow that learns a text's facts on the way must find what the separate scan finds,
// and write the same bytes as the reflow that does not learn them.
TEST(TextScanTest, ReflowLearnsWhatTheScanFinds) {
  static constexpr char kSpecial[] =
      "  -.\r\n\r\n\x01\x01\x8D\xE3\xE3\x81\x82\xFF\t\x00\xC3\xA9\xF0\x9F\x98\x80\x8B";
  const std::string special(kSpecial, sizeof kSpecial - 1);
  std::mt19937 random(20270105);
  std::vector<std::uint8_t> plain, learnt;
  for (int round = 0; round < 100000; ++round) {
    const std::size_t length = random() % (round % 50 == 0 ? 2000 : 300);
    const std::size_t letters_bias = 1 + random() % 40;
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
      text += random() % letters_bias != 0 ? static_cast<char>('a' + random() % 26)
                                           : special[random() % special.size()];
    ExtendedMessage scanned;
    ScanExtendedText(std::string_view(text).substr(std::min<std::size_t>(1, text.size())),
                     &scanned);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (TextDialect dialect : {TextDialect::kCp437, TextDialect::kUtf8}) {
      for (auto build : {&BuildExtendedMessageText, &BuildExtendedMessageTextPortable}) {
        plain.assign(ReflowBound(text.size() + 16), 0);
        learnt.assign(ReflowBound(text.size() + 16), 0);
        TextFacts facts;
        facts.control_lines.push_back("left from the text before");
        const std::size_t plain_length = build(dialect, bytes, text.size(), 2, "Q\xE3", plain.data(), nullptr);
        const std::size_t learnt_length = build(dialect, bytes, text.size(), 2, "Q\xE3", learnt.data(), &facts);
        SCOPED_TRACE("round " + std::to_string(round) + ", dialect " +
                     std::to_string(static_cast<int>(dialect)));
        ASSERT_EQ(std::string(plain.begin(), plain.begin() + plain_length),
                  std::string(learnt.begin(), learnt.begin() + learnt_length));
        ASSERT_EQ(facts.control_lines, scanned.facts.control_lines);
        ASSERT_EQ(facts.beyond_ascii, scanned.facts.beyond_ascii);
        ASSERT_EQ(facts.valid_utf8, scanned.facts.valid_utf8);
        ASSERT_EQ(facts.line_end_bytes, scanned.facts.line_end_bytes);
      }
    }
  }
}

}  // namespace
}  // namespace corvane
