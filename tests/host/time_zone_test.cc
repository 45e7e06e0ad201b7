#include "host/time_zone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "testing/scoped_time_zone.h"

namespace corvane {
namespace {

constexpr int kMaxInt = std::numeric_limits<int>::max();

TEST(TimeZoneTest, OffsetsInSecondsWestWithSummerTime) {
  testing::ScopedTimeZone zone("EST5EDT");
  EXPECT_EQ(ZoneOffsetAtLocalTime({2026, 1, 15, 10, 30, 30}), 5 * 3600);
  EXPECT_EQ(ZoneOffsetAtLocalTime({2026, 7, 15, 10, 30, 30}), 4 * 3600);
  EXPECT_EQ(ZoneOffsetAtUnixTime(1768491030), 5 * 3600);
  EXPECT_EQ(ZoneOffsetAtUnixTime(1784125830), 4 * 3600);
  // The fields are normalised as mktime does: 15 January plus 181 days is 15 July.
  EXPECT_EQ(ZoneOffsetAtLocalTime({2026, 1, 196, 10, 30, 30}), 4 * 3600);
  zone.Set("Asia/Kolkata");
  EXPECT_EQ(ZoneOffsetAtLocalTime({2026, 1, 15, 10, 30, 30}), -19800);
  EXPECT_EQ(ZoneOffsetAtUnixTime(0), -19800);
}

TEST(TimeZoneTest, TimesBeyondTheLibraryGetTheStandardOffset) {
  testing::ScopedTimeZone zone("EST5EDT");
  EXPECT_EQ(ZoneOffsetAtLocalTime({kMaxInt, kMaxInt, kMaxInt, kMaxInt, kMaxInt, kMaxInt}), 5 * 3600);
  EXPECT_EQ(ZoneOffsetAtUnixTime(std::numeric_limits<std::int64_t>::max()), 5 * 3600);
  // One second before 1970 is a time like any other, not a failure of mktime: it gets the
  // summer time of a southern zone, not the standard offset.
  zone.Set("XST-9XDT,M10.1.0,M4.1.0");
  EXPECT_EQ(ZoneOffsetAtLocalTime({1970, 1, 1, 9, 59, 59}), -10 * 3600);
}

TEST(TimeZoneTest, SetAndUnsetTz) {
  testing::ScopedTimeZone zone("UTC");
  EXPECT_EQ(ZoneOffsetAtUnixTime(0), 0);
  {
    testing::ScopedTimeZone inner("JST-9");
    EXPECT_EQ(ZoneOffsetAtUnixTime(0), -9 * 3600);
  }
  EXPECT_EQ(ZoneOffsetAtUnixTime(0), 0);  // put back
  SetTimeZoneVariable(std::nullopt);
  EXPECT_EQ(std::getenv("TZ"), nullptr);
}

}  // namespace
}  // namespace corvane
