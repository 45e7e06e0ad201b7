#include "run/calendar.h"

#include <algorithm>
#include <limits>

#include "run/text.h"

namespace corvane {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kSecondsPerHour = 3600;
constexpr int kEpochYear = 1970;
constexpr int kFirstYearOutOfRange = 2039;
constexpr std::uint16_t kLongMonths = 0x15AA;  // bit m set: month m has 31 days

// Leap years from year 1 to y (y >= 0).
std::int64_t LeapYearsThrough(std::int64_t y) { return y / 4 - y / 100 + y / 400; }

// Days of the whole years 1970 to year - 1; none for years up to 1970.
std::int64_t DaysBeforeYear(int year) {
  if (year <= kEpochYear) return 0;
  const std::int64_t last = static_cast<std::int64_t>(year) - 1;
  return (last - kEpochYear + 1) * 365 + LeapYearsThrough(last) - LeapYearsThrough(kEpochYear - 1);
}

// Days of the months 1 to month - 1 of year. Months past 15 count 30 days each, as
// DaysInMonth says, so a damaged month number costs no loop.
std::int64_t DaysBeforeMonth(int month, int year) {
  const std::int64_t before = static_cast<std::int64_t>(month) - 1;
  std::int64_t days = 0;
  for (int m = 1; m <= std::min<std::int64_t>(before, 15); ++m) days += DaysInMonth(m, year);
  if (before > 15) days += (before - 15) * 30;
  return days;
}

std::int32_t ClampToUnixTime(std::int64_t seconds) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      seconds, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::string TwoDigits(int n) {
  const int value = static_cast<std::int16_t>(n);
  // Truncating division, as the QWK date fields were always formatted.
  return {static_cast<char>('0' + (value / 10) % 10), static_cast<char>('0' + value % 10)};
}

std::string CurrentDateText(Host& host) {
  const CalendarFields now = host.Now();
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + std::to_string(now.year);
}

std::string CurrentTimeText(Host& host) {
  const CalendarFields now = host.Now();
  return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

int DaysInMonth(int month, int year) {
  if (month == 2) {
    if (year % 4 != 0) return 28;
    if (year % 100 != 0) return 29;
    if (year % 400 != 0) return 28;
    return 29;
  }
  return 30 + (BitIsSet(month, kLongMonths) ? 1 : 0);
}

int DaysInYear(int year) { return DaysInMonth(2, year) + 337; }

std::int32_t DateToUnix(const CalendarFields& f, int zone_offset) {
  const std::int64_t days = DaysBeforeYear(f.year) + DaysBeforeMonth(f.month, f.year);
  std::int64_t seconds = (days + f.day - 1) * kSecondsPerDay;
  seconds += f.hour * kSecondsPerHour + zone_offset;
  seconds += static_cast<std::int64_t>(f.minute) * 60 + f.second;
  // Beyond 2038-01-19 03:14:07 UTC the 32-bit time cannot hold the date: keep the last
  // representable second rather than a wrapped, negative time.
  return ClampToUnixTime(seconds);
}

std::int32_t DateToUnix(Host& host, const CalendarFields& f) {
  return DateToUnix(f, host.ZoneOffsetAtLocalTime(f));
}

CalendarFields DateTextFields(std::string_view text) {
  text = text.substr(0, std::min<std::size_t>(text.size(), 13));
  // 1-based position of a two-character piece; short texts give empty pieces, read as 0.
  auto piece = [text](std::size_t position) -> int {
    const std::size_t start = position - 1;
    if (start >= text.size()) return 0;
    return DigitsToWord(text.substr(start, 2));
  };
  CalendarFields fields;
  fields.month = piece(1);
  fields.day = piece(4);
  const int yy = piece(7);
  // QWK carries two-digit years: 70 to 99 are the 1900s, 00 to 69 the 2000s.
  fields.year = yy < 70 ? 2000 + yy : 1900 + yy;
  fields.hour = piece(9);
  fields.minute = piece(12);
  fields.second = 30;
  return fields;
}

std::int32_t DateTextToUnix(std::string_view text, int zone_offset) {
  return DateToUnix(DateTextFields(text), zone_offset);
}

std::int32_t DateTextToUnix(Host& host, std::string_view text) {
  return DateToUnix(host, DateTextFields(text));
}

std::optional<CalendarFields> UnixToDate(std::int32_t unix_time, int zone_offset) {
  if (unix_time < 0) return std::nullopt;
  // Wide enough that the top of the 32-bit range plus a zone far east cannot overflow.
  std::int64_t seconds = static_cast<std::int64_t>(unix_time) - zone_offset;
  // A local time before 1970 (a time below the zone offset) has no date we could write
  // back as a QWK two-digit year without it turning into 2069.
  if (seconds < 0) return std::nullopt;
  CalendarFields f;
  f.second = static_cast<int>(seconds % 60);
  seconds /= 60;
  f.minute = static_cast<int>(seconds % 60);
  seconds /= 60;
  f.hour = static_cast<int>(seconds % 24);
  std::int64_t days = seconds / 24 + 1;
  f.year = kEpochYear;
  while (days > DaysInYear(f.year)) {
    days -= DaysInYear(f.year);
    ++f.year;
  }
  if (f.year >= kFirstYearOutOfRange) return std::nullopt;
  f.month = 1;
  while (days > DaysInMonth(f.month, f.year)) {
    days -= DaysInMonth(f.month, f.year);
    ++f.month;
  }
  f.day = static_cast<int>(days);
  return f;
}

std::optional<CalendarFields> UnixToDate(Host& host, std::int32_t seconds) {
  if (seconds < 0) return std::nullopt;
  return UnixToDate(seconds, host.ZoneOffsetAtUnixTime(seconds));
}

}  // namespace corvane
