// Date and time arithmetic: two-digit texts, today's date and time, the TZ offset by the
// program's own zone table, and local calendar fields to and from signed 32-bit Unix time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace corvane {

struct CalendarFields {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

std::string TwoDigits(int n);
std::string CurrentDateText(Host& host);  // MM-DD-YYYY
std::string CurrentTimeText(Host& host);  // HH:MM:SS
// Hours west of UTC from the TZ text (nullopt: unset).
int TimeZoneHours(const std::optional<std::string>& tz);
int TimeZoneHours(Host& host);
int DaysInMonth(int month, int year);
int DaysInYear(int year);
std::int32_t DateToUnix(Host& host, const CalendarFields& fields);
// The 13-character QWK date and time text; seconds fixed at 30.
std::int32_t DateTextToUnix(Host& host, std::string_view text);
// nullopt when the time cannot be converted.
std::optional<CalendarFields> UnixToDate(Host& host, std::int32_t seconds);

}  // namespace corvane
