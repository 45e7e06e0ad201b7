// The name code that finds personal messages and the MBF block numbers of index records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "modes/bw_qwk/indexes.h"

namespace corvane {
namespace {

TEST(NameCodeTest, Table) {
  struct Case {
    std::string name, code;
  } cases[] = {
      {"JOHN SMITH", "J5253"},
      {"JOHN SMYTHE", "J5253"},  // sounds alike: personal for John Smith
      {"john smith", "J5253"},
      {"PFISTER", "P1236"},  // the first letter's sound does not count for repeats
      {"", "00000"},
      {"A", "A0000"},
      {" JOHN", " 2500"},   // the first character is kept whatever it is
      {"BOBBY", "B1000"},   // equal digits in a row count once
      {"BOB-BY", "B1000"},  // a hyphen does not part them
      {"BOBOB", "B1100"},   // a vowel does
      {"BHBHB", "B1100"},   // H parts equal digits as a vowel does
      {"TYMCZAK", "T5220"},
      {std::string("SM\0TH", 5), "S5300"},  // NUL bytes are skipped
      {"LLOYD LLEWELYN", "L4344"},
  };
  for (const auto& c : cases) EXPECT_EQ(NameCode(c.name), c.code) << c.name;
}

TEST(LongToMbfTest, Table) {
  struct Case {
    std::int32_t n;
    MbfSingle bytes;
  } cases[] = {
      {0, {0x00, 0x00, 0x00, 0x00}},
      {1, {0x00, 0x00, 0x00, 0x81}},
      {2, {0x00, 0x00, 0x00, 0x82}},
      {3, {0x00, 0x00, 0x40, 0x82}},
      {10, {0x00, 0x00, 0x20, 0x84}},
      {256, {0x00, 0x00, 0x00, 0x89}},
      {65535, {0x00, 0xFF, 0x7F, 0x90}},
      {65536, {0x00, 0x00, 0x00, 0x91}},
      {-1, {0x00, 0x00, 0x80, 0x81}},
      {(1 << 24) - 1, {0xFF, 0xFF, 0x7F, 0x98}},
      {(1 << 24) + 1, {0x00, 0x00, 0x00, 0x99}},  // beyond 24 bits the low bit is dropped
      {INT32_MAX, {0xFF, 0xFF, 0x7F, 0x9F}},
      {INT32_MIN, {0x00, 0x00, 0x80, 0xA0}},
      {INT32_MIN + 1, {0xFF, 0xFF, 0xFF, 0x9F}},
  };
  for (const auto& c : cases) EXPECT_EQ(LongToMbf(c.n), c.bytes) << c.n;
}

}  // namespace
}  // namespace corvane
