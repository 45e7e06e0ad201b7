// The zone offset as the C library reads TZ: a zone name (Europe/Berlin), a POSIX rule
// (CET-1CEST,M3.5.0,M10.5.0/3), the system's zone when TZ is unset, UTC for a value the
// library cannot read. TZ is read again on every call, summer time included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/host.h"

namespace corvane {

// Seconds west of UTC in force at the local time given: minus tm_gmtoff of localtime_r of
// mktime of the fields with tm_isdst = -1, so a time that a change of summer time skips or
// repeats resolves as mktime resolves it. Fields mktime cannot represent get the zone's
// standard offset.
int ZoneOffsetAtLocalTime(const CalendarFields& local);
// Seconds west of UTC in force at the Unix time: minus tm_gmtoff of localtime_r.
int ZoneOffsetAtUnixTime(std::int64_t unix_time);

// The local time now, by the zone rule of TZ.
CalendarFields LocalTimeNow();

// Sets TZ (nullopt: unsets it) and makes the C library read it again. For tests, which
// must not depend on the machine's zone.
void SetTimeZoneVariable(const std::optional<std::string>& value);

}  // namespace corvane
