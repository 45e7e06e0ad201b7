#include "console/line_controls.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Texts of every length up to 48 with the four controls, the other bytes below 0x0E that
// are none (a tab among them) and ordinary ones: the wide scan ends where the byte-wise
// one does.
TEST(LineControlsTest, ControlFreeRunEndsAtTheFirstControl) {
  const std::string alphabet = std::string("\r\n\a\b\t\x01\x0C\x0D\x0E ", 10) + "aZ~\x80\xFF";
  std::mt19937 random(5);
  for (int round = 0; round < 100000; ++round) {
    std::string text(random() % 49, 'x');
    const int controls = static_cast<int>(random() % 3);
    for (char& c : text) {
      if (random() % 8 < static_cast<unsigned>(controls)) c = alphabet[random() % alphabet.size()];
    }
    std::size_t expected = 0;
    while (expected < text.size() && !IsLineControl(text[expected])) ++expected;
    ASSERT_EQ(LineControlFreeRun(text), expected) << "round " << round;
  }
}

}  // namespace
}  // namespace corvane
