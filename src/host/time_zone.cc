#include "host/time_zone.h"

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace corvane {
namespace {

int ClampToInt(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// The offset of standard time, for a time the library cannot convert.
int StandardOffset() { return ClampToInt(timezone); }

int OffsetAt(time_t time) {
  tm local{};
  if (localtime_r(&time, &local) == nullptr) return StandardOffset();
  return ClampToInt(-static_cast<std::int64_t>(local.tm_gmtoff));
}

}  // namespace

CalendarFields LocalTimeNow() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

int ZoneOffsetAtLocalTime(const CalendarFields& local) {
  // mktime looks at TZ itself; SetTimeZoneVariable tells localtime_r of a change.
  tm fields{};
  fields.tm_year = ClampToInt(static_cast<std::int64_t>(local.year) - 1900);
  fields.tm_mon = ClampToInt(static_cast<std::int64_t>(local.month) - 1);
  fields.tm_mday = local.day;
  fields.tm_hour = local.hour;
  fields.tm_min = local.minute;
  fields.tm_sec = local.second;
  fields.tm_isdst = -1;
  errno = 0;
  const time_t time = mktime(&fields);
  // -1 is also a real time (one second before 1970); only an overflow is a failure.
  if (time == static_cast<time_t>(-1) && errno == EOVERFLOW) return StandardOffset();
  return OffsetAt(time);
}

int ZoneOffsetAtUnixTime(std::int64_t unix_time) {
  return OffsetAt(static_cast<time_t>(unix_time));
}

void SetTimeZoneVariable(const std::optional<std::string>& value) {
  if (value) {
    setenv("TZ", value->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace corvane
