/*
 * Checks the conversions between calendar fields, QWK date text and 32-bit Unix time, and the
 * clock texts built on them. Zones are offsets in seconds, positive to the west, which are added
 * to local time to reach Unix time and subtracted on the way back. One group of tests passes the
 * offset as a number; the other passes a scripted host, which supplies the offset and records the
 * time it was asked about. Results past the 32-bit top are clamped, while times with no local date
 * from 1970 on come back as nullopt.
 */
#include "run/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace corvane {

// GoogleTest finds this printer by argument-dependent lookup, which does not look into an unnamed
// namespace, so it has to stand outside the one below. Numbers are not padded: a failure shows
// 2005-1-5 9:0:30.
void PrintTo(const CalendarFields& f, std::ostream* os) {
  *os << f.year << "-" << f.month << "-" << f.day << " " << f.hour << ":" << f.minute << ":"
      << f.second;
}

namespace {

constexpr int kHour = 3600;
// Positive is west: 19:00 local plus 18000 seconds is midnight UTC.
constexpr int kEst = 5 * kHour;  // five hours west
constexpr int kGmt = 0;
constexpr int kFarEast = -14 * kHour;  // the zone furthest east
// The largest time a conversion can return, 2147483647, which is 2038-01-19 03:14:07 UTC.
constexpr std::int32_t kMaxTime = std::numeric_limits<std::int32_t>::max();

// Only the clock and the zone offsets, scripted and recorded: the calendar needs nothing
// else of the host.
class ClockAndZoneHost final : public Host {
 public:
  CalendarFields now;
  // What the two offset queries answer, in seconds west of UTC. They are separate so that a test
  // can tell which query a conversion used.
  int local_offset = 0, unix_offset = 0;
  // The arguments of the offset queries in call order. Tests compare the whole list, so an extra
  // or missing query fails as well as a wrong one.
  std::vector<CalendarFields> asked_at_local;
  std::vector<std::int64_t> asked_at_unix;

  CalendarFields Now() override { return now; }
  int ZoneOffsetAtLocalTime(const CalendarFields& l) override {
    asked_at_local.push_back(l);
    return local_offset;
  }
  int ZoneOffsetAtUnixTime(std::int64_t unix_time) override {
    asked_at_unix.push_back(unix_time);
    return unix_offset;
  }

  // From here on a call ends the test program at once, so a conversion that starts to use more of
  // the host cannot go unnoticed.
  std::optional<std::string> GetEnvironment(const char*) override { Unused(); }
  Status OpenFile(std::string_view, OpenMode, FileHandle*) override { Unused(); }
  Status CreateTemporary(std::string_view, FileHandle*, std::string*) override { Unused(); }
  Status ReplaceFile(std::string_view, std::string_view) override { Unused(); }
  Status RenameToNew(std::string_view, std::string_view) override { Unused(); }
  Status CreateNewFile(std::string_view, FileHandle*) override { Unused(); }
  Status MakeDirectory(std::string_view) override { Unused(); }
  Status ListDirectory(std::string_view, std::vector<std::string>*) override { Unused(); }
  Status RemoveTree(std::string_view) override { Unused(); }
  Status DeleteTemporaries(std::string_view) override { Unused(); }
  Status TryLockDirectory(std::string_view, FileHandle*) override { Unused(); }
  Status CreateFile(std::string_view, FileHandle*) override { Unused(); }
  Status ReadFile(FileHandle, void*, std::size_t, std::size_t*) override { Unused(); }
  Status WriteFile(FileHandle, const void*, std::size_t, std::size_t*) override { Unused(); }
  Status SeekFile(FileHandle, std::int64_t, int, std::int64_t*) override { Unused(); }
  Status SyncFile(FileHandle) override { Unused(); }
  Status CloseFile(FileHandle) override { Unused(); }
  Status DeleteFile(std::string_view) override { Unused(); }
  Status DescribeFile(FileHandle, EntryInfo*) override { Unused(); }
  std::optional<EntryInfo> FindEntry(std::string_view) override { Unused(); }
  Status SyncDirectoryOf(std::string_view) override { Unused(); }
  void Delay(int) override { Unused(); }
  void RandomBytes(void*, std::size_t) override { Unused(); }
  std::string ProgramPath() override { Unused(); }
  void* AllocateBlock(std::size_t) override { Unused(); }
  void FreeBlock(void*) override { Unused(); }
  std::size_t LargestFreeBlock() override { Unused(); }
  void WriteStandardOutput(std::string_view) override { Unused(); }
  void WriteStandardError(std::string_view) override { Unused(); }
  int ReadKey() override { Unused(); }
  bool StandardInputIsTerminal() override { Unused(); }
  bool StandardOutputIsTerminal() override { Unused(); }

 private:
  // The noreturn mark lets the overrides that have a result type call this without a return
  // statement.
  [[noreturn]] static void Unused() { std::abort(); }
};

// The last two decimal digits are kept and padded with a zero: 105 gives 05 and 2026 gives 26.
TEST(TwoDigitsTest, LastTwoDigits) {
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(94), "94");
  EXPECT_EQ(TwoDigits(105), "05");
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(2026), "26");
}

TEST(CalendarHostTest, OffsetAskedAtTheTimeConverted) {
  ClockAndZoneHost host;
  // The offset is -19800 seconds. Day 2 with hour 25 is 86400 + 90000 = 176400 seconds after the
  // epoch, and adding the offset gives 156600.
  host.local_offset = -5 * kHour - 1800;  // half an hour counts
  // The fields as they are, unnormalised; the QWK text's seconds are 30.
  EXPECT_EQ(DateToUnix(host, {1970, 1, 2, 25, 0, 0}), 2 * 86400 + kHour - 5 * kHour - 1800);
  EXPECT_EQ(DateTextToUnix(host, "12-31-9923:59"), 946684770 - 5 * kHour - 1800);
  // The host sees hour 25 as it was passed, not rolled over into day 3, and the 30 seconds the
  // text conversion put in.
  EXPECT_EQ(host.asked_at_local, (std::vector<CalendarFields>{{1970, 1, 2, 25, 0, 0},
                                                              {1999, 12, 31, 23, 59, 30}}));
  // 31536030 - 14400 = 31521630, which is 364 whole days and 72030 seconds: 20:00:30 on the last
  // day of 1970. The local offset is still set to another value, so using the wrong query would
  // show.
  host.unix_offset = 4 * kHour;
  EXPECT_EQ(UnixToDate(host, 31536030), (CalendarFields{1970, 12, 31, 20, 0, 30}));
  EXPECT_EQ(UnixToDate(host, -1), std::nullopt);  // no zone without a time
  // One entry only: the negative time was refused before the host was asked for an offset.
  EXPECT_EQ(host.asked_at_unix, std::vector<std::int64_t>{31536030});
}

// Single-digit months, days, hours, minutes and seconds must be padded, as both texts have fixed
// columns.
TEST(CurrentTextTest, FromTheHostClock) {
  ClockAndZoneHost host;
  host.now = {2026, 3, 7, 9, 5, 2};
  EXPECT_EQ(CurrentDateText(host), "03-07-2026");
  EXPECT_EQ(CurrentTimeText(host), "09:05:02");
  host.now = {1999, 12, 31, 23, 59, 59};
  EXPECT_EQ(CurrentDateText(host), "12-31-1999");
  EXPECT_EQ(CurrentTimeText(host), "23:59:59");
}

TEST(DaysInMonthTest, GregorianFebruaryAndLongMonths) {
  struct Case {
    int month, year, expected;
  };
  // A century is a leap year only if 400 divides it, hence 28 days for 1900 and 29 for 2000.
  // Months 0 and 13 do not fail but give 30, like the short months.
  const Case cases[] = {
      {2, 1900, 28}, {2, 2000, 29}, {2, 1996, 29}, {2, 1995, 28}, {4, 1995, 30},
      {12, 1995, 31}, {1, 1995, 31}, {7, 1995, 31}, {8, 1995, 31}, {9, 1995, 30},
      {11, 1995, 30}, {13, 1995, 30}, {0, 1995, 30},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DaysInMonth(c.month, c.year), c.expected) << c.month << "/" << c.year;
  }
  EXPECT_EQ(DaysInYear(1900), 365);
  EXPECT_EQ(DaysInYear(2000), 366);
  EXPECT_EQ(DaysInYear(2023), 365);
}

// The zone is in seconds west of UTC, and the expected time already includes the 30 seconds that
// the conversion adds.
struct TextCase {
  const char* text;
  int zone;
  std::int32_t unix_time;
};

TEST(DateTextToUnixTest, QwkDateAndTimeToUnixTime) {
  // The time follows the date with no blank between them, and the pieces are taken by position.
  // That is why the last case reads as 01:00: its hour columns hold a blank and a 1. The years 70
  // to 99 belong to the 1900s, while 05, 26, 38 and 69 fall in the 2000s. One minute after
  // 2147483610 would be 2147483670, which is 23 above the top and so clamped.
  const TextCase cases[] = {
      {"12-31-7019:00", kEst, 31536030},
      {"01-01-7000:00", kGmt, 30},
      {"01-15-0510:00", kEst, 1105801230},     // 2005, not 1905
      {"12-31-99", kEst, 946616430},           // no time: 00:00
      {"02-28-2623:59", kFarEast, 1772272770},  // 14 hours ahead of UTC
      {"02-28-2623:59", -19800, 1772303370},    // five and a half hours ahead
      {"01-19-3803:13", kGmt, 2147483610},     // the last representable minute
      {"01-19-3803:14", kGmt, kMaxTime},       // 03:14:30 is past the top: clamped
      {"12-31-6923:59", kEst, kMaxTime},       // 2069 cannot be held: clamped
      {"01-15-05 10:00", kEst, 1105801230 - 9 * kHour},  // a blank shifts the pieces: 01:00
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(DateTextToUnix(c.text, c.zone), c.unix_time) << c.text << " zone " << c.zone;
  }
}

TEST(DateToUnixTest, FieldsAreNotValidated) {
  // Day 0 is the last day of the previous month, hour 25 one o'clock of the next day.
  EXPECT_EQ(DateToUnix({1995, 3, 0, 12, 0, 0}, kEst), DateToUnix({1995, 2, 28, 12, 0, 0}, kEst));
  EXPECT_EQ(DateToUnix({1995, 3, 1, 25, 0, 0}, kEst), DateToUnix({1995, 3, 2, 1, 0, 0}, kEst));
  // Month 13 adds the twelve months of 1995, 365 days, and so arrives at 1 January 1996.
  EXPECT_EQ(DateToUnix({1995, 13, 1, 0, 0, 0}, kGmt), DateToUnix({1996, 1, 1, 0, 0, 0}, kGmt));
  // Years before 1970 add no whole years: only the months of their own year count.
  EXPECT_EQ(DateToUnix({1969, 3, 1, 0, 0, 0}, kGmt), 59 * 86400);
  // Local midnight of 1970-01-01 far east lies before the epoch and is representable.
  EXPECT_EQ(DateToUnix({1970, 1, 1, 0, 0, 0}, kFarEast), kFarEast);
  // Far beyond 2038, even a huge year, clamps instead of wrapping.
  EXPECT_EQ(DateToUnix({2100, 1, 1, 0, 0, 0}, kGmt), kMaxTime);
  // A million years is about 3.2e13 seconds, so a sum kept in 32 bits would wrap long before the
  // clamp could see it.
  EXPECT_EQ(DateToUnix({1000000, 65535, 99, 99, 99, 99}, kGmt), kMaxTime);
}

// The fields are those of the Unix time minus the zone. For 31536030 in kEst that is 31518030: 364
// days and 68430 seconds, or 19:00:30 on 31 December.
TEST(UnixToDateTest, UnixTimeToLocalFields) {
  struct Case {
    std::int32_t unix_time;
    int zone;
    CalendarFields expected;
  };
  // 18000 in kEst is the smallest time accepted there, as it leaves exactly 0. kMaxTime in the
  // eastern zones makes a local value above the 32-bit range, so the subtraction has to be done in
  // a wider type.
  const Case cases[] = {
      {31536030, kEst, {1970, 12, 31, 19, 0, 30}},
      {0, kGmt, {1970, 1, 1, 0, 0, 0}},
      {18000, kEst, {1970, 1, 1, 0, 0, 0}},
      {kMaxTime, kGmt, {2038, 1, 19, 3, 14, 7}},
      {kMaxTime, kFarEast, {2038, 1, 19, 17, 14, 7}},
      {kMaxTime, -19800, {2038, 1, 19, 8, 44, 7}},
      {1105801230, kEst, {2005, 1, 15, 10, 0, 30}},
      {951782400, kGmt, {2000, 2, 29, 0, 0, 0}},
      {0, kFarEast, {1970, 1, 1, 14, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnixToDate(c.unix_time, c.zone), c.expected) << c.unix_time << " zone " << c.zone;
  }
}

TEST(UnixToDateTest, FailsOutsideLocal1970To2038) {
  EXPECT_EQ(UnixToDate(-1, kGmt), std::nullopt);
  // Fourteen hours east cannot lift the smallest 32-bit time anywhere near 1970.
  EXPECT_EQ(UnixToDate(std::numeric_limits<std::int32_t>::min(), kFarEast), std::nullopt);
  // Below the zone offset the local date would be 1969, which a two-digit QWK year
  // would turn into 2069.
  EXPECT_EQ(UnixToDate(0, kEst), std::nullopt);
  // 17999 - 18000 = -1, one second short of local 1970. Together with the 18000 case above this
  // pins the limit from both sides.
  EXPECT_EQ(UnixToDate(17999, kEst), std::nullopt);
  EXPECT_EQ(UnixToDate(100, 8 * kHour), std::nullopt);
}

TEST(CalendarRoundTripTest, LocalFieldsSurviveBothWays) {
  // The first date starts at 14:00:30 because in kFarEast that is Unix time 30; an earlier hour
  // would give a negative time, which UnixToDate refuses. The last one stays a day below the 2038
  // limit so that the western zones do not push it into the clamp: eight hours west it is 20:00:30
  // UTC on 18 January.
  const CalendarFields dates[] = {
      {1970, 1, 1, 14, 0, 30},  {1970, 12, 31, 23, 59, 30}, {1999, 12, 31, 23, 59, 30},
      {2000, 2, 29, 12, 0, 30}, {2024, 2, 29, 0, 1, 30},    {2026, 7, 4, 8, 30, 30},
      {2037, 12, 31, 23, 59, 30}, {2038, 1, 18, 12, 0, 30},
  };
  for (int zone : {kEst, 4 * kHour, 8 * kHour, kGmt, -19800, -9 * kHour, kFarEast}) {
    for (const CalendarFields& date : dates) {
      // UnixToDate returns an optional, and an empty one never equals a date, so a refused time
      // fails here too.
      EXPECT_EQ(UnixToDate(DateToUnix(date, zone), zone), date) << "zone " << zone;
    }
  }
}

}  // namespace
}  // namespace corvane
