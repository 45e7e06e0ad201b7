#include "bw2qwk/name_code.h"

#include <array>

namespace corvane {

namespace {

constexpr char kSeparator = '0';  // vowels and H, W, Y: no digit, but they part equal digits
constexpr char kSkipped = 0;      // not a letter: skipped without parting digits

constexpr std::array<char, 256> MakeDigitTable() {
  std::array<char, 256> table{};
  auto set = [&](const char* letters, char digit) {
    for (const char* c = letters; *c; ++c) {
      table[static_cast<unsigned char>(*c)] = digit;
      table[static_cast<unsigned char>(*c - 'A' + 'a')] = digit;
    }
  };
  set("AEIOUHWY", kSeparator);
  set("BFPV", '1');
  set("CGJKQSXZ", '2');
  set("DT", '3');
  set("L", '4');
  set("MN", '5');
  set("R", '6');
  return table;
}

constexpr std::array<char, 256> kDigitOf = MakeDigitTable();

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string NameCode(std::string_view name) {
  std::string code;
  code.reserve(5);
  if (!name.empty()) code.push_back(Upper(name[0]));
  char last_digit = kSkipped;  // empty: no digit yet
  for (std::size_t i = 1; i < name.size() && code.size() < 5; ++i) {
    char digit = kDigitOf[static_cast<unsigned char>(name[i])];
    if (digit == kSkipped) continue;
    if (digit != kSeparator && digit != last_digit) code.push_back(digit);
    last_digit = digit;
  }
  code.resize(5, '0');
  return code;
}

}  // namespace corvane
