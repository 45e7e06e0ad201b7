#include "modes/bw_qwk/dates.h"

#include <algorithm>
#include <string_view>

namespace corvane {

namespace {

constexpr std::string_view kMonthNames = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// Character n of d, counted from 1.
std::uint8_t At(DateText d, std::size_t n) { return d[n - 1]; }

bool IsTwoBlankQwkForm(DateText d) {
  return At(d, 3) == '-' && At(d, 6) == '-' && At(d, 13) == ':';
}
bool IsOneBlankQwkForm(DateText d) {
  return At(d, 3) == '-' && At(d, 6) == '-' && At(d, 12) == ':';
}

char Upper(std::uint8_t c) { return static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c); }

// Where the three letters first occur in kMonthNames, counted from 1; 0 when they do not.
// The twelve names lie at multiples of three and no name occurs elsewhere, so those are
// tried first; a piece across two names is looked for only then.
int MonthNamePosition(const char name[3]) {
  auto at = [name](std::size_t i) {
    return kMonthNames[i] == name[0] && kMonthNames[i + 1] == name[1] &&
           kMonthNames[i + 2] == name[2];
  };
  for (std::size_t i = 0; i < kMonthNames.size(); i += 3)
    if (at(i)) return static_cast<int>(i) + 1;
  for (std::size_t i = 1; i + 3 <= kMonthNames.size(); ++i)
    if (i % 3 != 0 && at(i)) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

bool IsQwkDateForm(DateText d) { return IsTwoBlankQwkForm(d) || IsOneBlankQwkForm(d); }

std::array<std::uint8_t, 8> ConvertFidoDate(DateText d) {
  const char name[3] = {Upper(At(d, 4)), Upper(At(d, 5)), Upper(At(d, 6))};
  int month = (MonthNamePosition(name) + 2) / 3;
  return {static_cast<std::uint8_t>('0' + month / 10),
          static_cast<std::uint8_t>('0' + month % 10),
          '-',
          At(d, 1),
          At(d, 2),
          '-',
          At(d, 8),
          At(d, 9)};
}

void PutQwkDateTime(DateText d, std::uint8_t* date, std::uint8_t* time) {
  std::size_t time_start;  // 1-based
  if (const bool two_blanks = IsTwoBlankQwkForm(d); two_blanks || IsOneBlankQwkForm(d)) {
    std::copy_n(d.begin(), 8, date);
    time_start = two_blanks ? 11 : 10;
  } else {
    const std::array<std::uint8_t, 8> fido = ConvertFidoDate(d);
    std::copy_n(fido.begin(), 8, date);
    time_start = 12;
  }
  std::copy_n(d.begin() + (time_start - 1), 5, time);
}

QwkDateTime ConvertDateText(DateText d) {
  QwkDateTime result;
  PutQwkDateTime(d, result.date.data(), result.time.data());
  return result;
}

}  // namespace corvane
