// Date and time arithmetic: two-digit texts, today's date and time, and local calendar
// fields to and from signed 32-bit Unix time. The overloads taking zone_offset (seconds
// west of UTC) are the pure cores; the Host overloads ask the host for the offset of TZ in
// force at the time converted, on every call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace corvane {

// The last two decimal digits of n taken as a 16-bit number (7 gives "07", 105 gives "05").
std::string TwoDigits(int n);
std::string CurrentDateText(Host& host);  // MM-DD-YYYY, local date
std::string CurrentTimeText(Host& host);  // HH:MM:SS, local time
// Gregorian February; months outside 1 to 12 (only damaged dates give them) count 30 days.
int DaysInMonth(int month, int year);
int DaysInYear(int year);

// Local calendar fields to Unix time. The fields are not validated (day 0 is the last day
// of the previous month, hour 25 is 1 o'clock of the next day); years before 1970 add no
// whole years. The sum is formed in 64 bits and a result beyond the signed 32-bit range is
// clamped to INT32_MAX (or INT32_MIN below it), so a date after 2038-01-19 never wraps
// into a negative time. The host's offset is the one in force at the local time the fields
// name; only the offset comes from the C library, the day arithmetic is our own.
std::int32_t DateToUnix(const CalendarFields& fields, int zone_offset);
std::int32_t DateToUnix(Host& host, const CalendarFields& fields);

// The 13-character QWK date and time text MM-DD-YYHH:MM; seconds fixed at 30. Each piece is
// read with DigitsToWord (no digits or missing: 0). A two-digit year below 70 is 20YY,
// 70 and above 19YY.
CalendarFields DateTextFields(std::string_view text);
std::int32_t DateTextToUnix(std::string_view text, int zone_offset);
std::int32_t DateTextToUnix(Host& host, std::string_view text);

// Unix time to local calendar fields; nullopt when the time cannot be converted: a
// negative time, a time whose local date lies before 1970 (a time below the zone offset,
// e.g. 0 to 17,999 five hours west), and a local date in 2039 or later. The host's offset
// is the one in force at that time.
std::optional<CalendarFields> UnixToDate(std::int32_t seconds, int zone_offset);
std::optional<CalendarFields> UnixToDate(Host& host, std::int32_t seconds);

}  // namespace corvane
