/*
 * Turns a message's date text into the eight-byte date and five-byte time of a QWK header. Two
 * dashed layouts are told apart by where the colon stands, and their date is copied as it is; a
 * text matching neither is read as a Fido date, with its month name turned into a number.
 */
#include "bw2qwk/dates.h"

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

}  // namespace

bool IsQwkDateForm(DateText d) { return IsTwoBlankQwkForm(d) || IsOneBlankQwkForm(d); }

std::array<std::uint8_t, 8> ConvertFidoDate(DateText d) {
  const char name[3] = {Upper(At(d, 4)), Upper(At(d, 5)), Upper(At(d, 6))};
  std::size_t found = kMonthNames.find(std::string_view(name, 3));
  // MAR is found at 6, so position is 7 and month (7 + 2) / 3 = 3; an unknown name gives position
  // 0 and month 00.
  int position = found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
  int month = (position + 2) / 3;
  return {static_cast<std::uint8_t>('0' + month / 10),
          static_cast<std::uint8_t>('0' + month % 10),
          '-',
          At(d, 1),
          At(d, 2),
          '-',
          At(d, 8),
          At(d, 9)};
}

QwkDateTime ConvertDateText(DateText d) {
  QwkDateTime result;
  std::size_t time_start;  // 1-based
  if (IsTwoBlankQwkForm(d) || IsOneBlankQwkForm(d)) {
    std::copy_n(d.begin(), 8, result.date.begin());
    // The hour starts two characters before the colon: 13 gives 11, 12 gives 10.
    time_start = IsTwoBlankQwkForm(d) ? 11 : 10;
  } else {
    result.date = ConvertFidoDate(d);
    time_start = 12;
  }
  std::copy_n(d.begin() + (time_start - 1), 5, result.time.begin());
  return result;
}

}  // namespace corvane
