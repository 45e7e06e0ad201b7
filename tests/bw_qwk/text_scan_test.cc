#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace corvane
