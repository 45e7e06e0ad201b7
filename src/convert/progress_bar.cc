/*
 * Turns byte counts and elapsed time into one line of text for a terminal, and decides when that
 * line is due again. ProgressBarText tries the fullest layout first and sheds figures until a bar
 * fits, with FitToWidth as the last resort. ProgressPace remembers the start and the last drawing,
 * and leaves the printing to its caller.
 */
#include "convert/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvane {
namespace {

constexpr int kMinimumBar = 10;
constexpr int kMaximumBar = 40;

struct Unit {
  double size;
  const char* name;
};

// Decimal units, as file managers and download tools show sizes.
Unit UnitFor(double bytes) {
  if (bytes >= 1e9) return {1e9, "GB"};
  if (bytes >= 1e6) return {1e6, "MB"};
  return {1e3, "kB"};
}

std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Hours appear from 3600 seconds on: 3725 gives 1:02:05, 65 gives 1:05.
std::string TimeText(std::uint64_t seconds) {
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  return text;
}

}  // namespace

std::string ProgressBarText(std::string_view label, const ProgressFigures& figures, int columns) {
  if (columns <= 0) columns = 80;
  const int room = columns - 1;
  const std::uint64_t done = std::min(figures.done, figures.total);
  // A total of 0 would make this 0/0, a NaN that cannot be converted to a cell count below.
  const double fraction = figures.total == 0 ? 0 : static_cast<double>(done) / static_cast<double>(figures.total);

  // The total picks the unit for both figures, so the line does not change units as done grows.
  const Unit amount_unit = UnitFor(static_cast<double>(figures.total));
  const std::string amounts = OneDecimal(static_cast<double>(done) / amount_unit.size) + "/" +
                              OneDecimal(static_cast<double>(figures.total) / amount_unit.size) + " " +
                              amount_unit.name;
  std::string rate, left;
  // Before the first byte there is no rate to divide by; rate and left stay empty and the layouts
  // below leave them out.
  if (done > 0 && figures.seconds > 0) {
    const double per_second = static_cast<double>(done) / figures.seconds;
    const Unit rate_unit = UnitFor(per_second);
    rate = OneDecimal(per_second / rate_unit.size) + " " + rate_unit.name + "/s";
    // Rounded up, so 0:00 shows only once done has reached total.
    left = TimeText(static_cast<std::uint64_t>(std::ceil(static_cast<double>(figures.total - done) / per_second))) +
           " left";
  }

  std::string head(label);
  head += "  ";
  for (int parts = 2; parts >= 0; --parts) {
    std::string tail = "  " + amounts;
    if (parts >= 1 && !rate.empty()) tail += "  " + rate;
    if (parts >= 2 && !left.empty()) tail += "  " + left;
    // The 2 is for the brackets. At 80 columns the header's example has a head of 12 and a tail of
    // 37, so the bar gets 79 - 49 - 2 = 28 cells.
    const int bar = std::min(kMaximumBar, room - static_cast<int>(head.size() + tail.size()) - 2);
    if (bar < kMinimumBar) continue;
    const int filled = static_cast<int>(fraction * bar);
    return head + "[" + std::string(filled, '#') + std::string(bar - filled, '.') + "]" + tail;
  }
  // Too narrow for any bar: the figures alone, cut to the width.
  return FitToWidth(head + amounts, columns);
}

std::string FitToWidth(std::string_view text, int columns) {
  if (columns <= 0) columns = 80;
  int shown = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // UTF-8 continuation bytes are 10xxxxxx and do not count; the cut falls just before the
    // character that would be number columns.
    const bool starts_character = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    if (starts_character && ++shown == columns) return std::string(text.substr(0, at));
  }
  return std::string(text);
}

bool ProgressPace::Due(TimePoint now) {
  if (now - start_ < kFirstAfter) return false;
  // Measured from the last yes; a refusal leaves drawn_ alone.
  if (drawn_ && now - *drawn_ < kRedrawAfter) return false;
  drawn_ = now;
  return true;
}

double ProgressPace::SecondsSinceStart(TimePoint now) const {
  return std::chrono::duration<double>(now - start_).count();
}

}  // namespace corvane
