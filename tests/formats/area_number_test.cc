#include "formats/area_number.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(ConferenceOfAreaNumberTest, DigitsBeforeTheNulOnly) {
  struct Case {
    std::string field;  // the six bytes
    std::uint16_t conference;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"2\0\0\0\0\0"s, 2},          // clean, NUL-padded
      {"101\0\0\0"s, 101},
      {"2\0\xfd+Y4"s, 2},          // junk with digits after the NUL: 24 by all six bytes
      {"1\0~3,\xac"s, 1},
      {"A12\0 9"s, 12},            // letters before the NUL are skipped, junk after ignored
      {"5\0" "7\0\0\0"s, 5},
      {"1\0" "2\0\0\0"s, 1},
      {"7\0xyz\0"s, 7},            // junk without digits
      {"ABC\0\0\0"s, 0},
      {"\0\0\0\0\0\0"s, 0},         // empty
      {"\0" "123\0\0"s, 0},         // empty text, digits only after the NUL
      {"70000\0"s, 4464},           // low 16 bits
      {"123456"s, 57920},           // no NUL: all six bytes (123456 mod 65536)
      {"A1B2C3"s, 123},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.field.size(), kAreaNumberWidth);
    EXPECT_EQ(ConferenceOfAreaNumber(reinterpret_cast<const std::uint8_t*>(c.field.data())),
              c.conference)
        << testing::PrintToString(c.field);
  }
}

}  // namespace
}  // namespace corvane
