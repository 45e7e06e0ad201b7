// TZ set for the life of the object, the earlier value (or its absence) put back after:
// a test of dates names its zone instead of taking the machine's.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "host/time_zone.h"

namespace corvane::testing {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::optional<std::string>& tz) : saved_(Current()) {
    SetTimeZoneVariable(tz);
  }
  ~ScopedTimeZone() { SetTimeZoneVariable(saved_); }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  void Set(const std::optional<std::string>& tz) { SetTimeZoneVariable(tz); }

 private:
  static std::optional<std::string> Current() {
    const char* value = std::getenv("TZ");
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

  std::optional<std::string> saved_;
};

// 5 hours west of UTC all year: the zone of the tests' reply dates.
inline constexpr const char* kFiveHoursWest = "EST5";

}  // namespace corvane::testing
