// The date conversions through the real host: the offset of TZ as the C library reads it,
// summer time included, at the time converted.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/host.h"
#include "run/calendar.h"
#include "testing/scoped_time_zone.h"

namespace corvane {
namespace {

using testing::ScopedTimeZone;

// The QWK date and time text of local fields, as BW-REP writes it.
std::string QwkText(const std::optional<CalendarFields>& f) {
  if (!f) return "(none)";
  return TwoDigits(f->month) + "-" + TwoDigits(f->day) + "-" + TwoDigits(f->year) +
         TwoDigits(f->hour) + ":" + TwoDigits(f->minute);
}

class CalendarZoneTest : public ::testing::Test {
 protected:
  std::unique_ptr<Host> host = MakePosixHost("corvane");
  ScopedTimeZone zone{std::nullopt};
};

// Both spellings of Central European time: a zone file and a POSIX rule.
constexpr const char* kBerlin = "Europe/Berlin";
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

struct QwkCase {
  const char* qwk;
  std::int32_t unix_time;
  const char* back = nullptr;  // what BW-REP writes of it; nullptr: the same text
};

TEST_F(CalendarZoneTest, QwkDateToUnixTimeAndBack) {
  struct Case {
    const char* tz;
    QwkCase c;
  };
  const Case cases[] = {
      {"UTC", {"01-15-2610:30", 1768473030}},
      {"GMT0", {"01-15-2610:30", 1768473030}},
      {"EST5EDT", {"01-15-2610:30", 1768491030}},  // five hours west in winter
      {"EST5EDT", {"07-15-2610:30", 1784125830}},  // four in summer
      {"EST5EDT", {"07-04-7609:15", 205334130}},   // the summer-time rules of 1976
      {"EST5", {"07-15-2610:30", 1784129430}},     // no summer time named, none taken
      {"Asia/Kolkata", {"01-15-2610:30", 1768453230}},  // half an hour
      {"Asia/Kolkata", {"12-31-9923:59", 946664970}},
      {"JST-9", {"01-15-2610:30", 1768440630}},
      // What the C library cannot read is UTC.
      {"not a zone", {"01-15-2610:30", 1768473030}},
      {"Mars/Olympus_Mons", {"07-15-2610:30", 1784111430}},
      {"", {"07-15-2610:30", 1784111430}},
  };
  // Central Europe: winter, summer, and both changes of 2026 (29 March 02:00 CET,
  // 25 October 03:00 CEST), the same by the zone file and by the POSIX rule.
  const QwkCase central_europe[] = {
      {"01-15-2610:30", 1768469430},
      {"07-15-2610:30", 1784104230},
      {"03-29-2601:59", 1774745970},
      // 02:30 does not exist; mktime takes summer time for it, so it lands an hour
      // earlier and comes back as the standard time 01:30.
      {"03-29-2602:30", 1774744230, "03-29-2601:30"},
      {"03-29-2603:00", 1774746030},
      {"10-25-2601:59", 1792886370},
      // 02:30 exists twice; mktime takes the first, in summer time, and it comes back.
      {"10-25-2602:30", 1792888230},
      {"10-25-2603:00", 1792893630},
  };
  auto check = [&](const char* tz, const QwkCase& c) {
    SCOPED_TRACE(std::string("TZ=") + tz + " " + c.qwk);
    zone.Set(tz);
    const std::int32_t unix_time = DateTextToUnix(*host, c.qwk);
    EXPECT_EQ(unix_time, c.unix_time);
    EXPECT_EQ(QwkText(UnixToDate(*host, unix_time)), c.back ? c.back : c.qwk);
  };
  for (const Case& c : cases) check(c.tz, c.c);
  for (const char* tz : {kBerlin, kCentralEurope})
    for (const QwkCase& c : central_europe) check(tz, c);
}

TEST_F(CalendarZoneTest, UnixTimeToLocalOnBothSidesOfAChange) {
  struct Case {
    std::int32_t unix_time;
    const char* qwk;
  };
  const Case cases[] = {
      {1774745999, "03-29-2601:59"},  // 00:59:59 UTC, standard time
      {1774746000, "03-29-2603:00"},  // 01:00 UTC, summer time begins
      {1792889999, "10-25-2602:59"},  // 00:59:59 UTC, still summer time
      {1792890000, "10-25-2602:00"},  // 01:00 UTC, standard time again
  };
  for (const char* tz : {kBerlin, kCentralEurope}) {
    zone.Set(tz);
    for (const Case& c : cases)
      EXPECT_EQ(QwkText(UnixToDate(*host, c.unix_time)), c.qwk) << tz << " " << c.unix_time;
  }
}

TEST_F(CalendarZoneTest, UnsetTzIsTheSystemZone) {
  // The C library's own spelling of the system's zone, whatever this machine's is.
  for (const char* qwk : {"01-15-2610:30", "07-15-2610:30"}) {
    zone.Set(":/etc/localtime");
    const std::int32_t system = DateTextToUnix(*host, qwk);
    const std::optional<CalendarFields> system_back = UnixToDate(*host, 1784104230);
    zone.Set(std::nullopt);
    EXPECT_EQ(DateTextToUnix(*host, qwk), system) << qwk;
    EXPECT_EQ(UnixToDate(*host, 1784104230), system_back);
  }
}

TEST_F(CalendarZoneTest, RoundTripsKeepTheQwkDateAndTime) {
  const char* const texts[] = {"01-02-7000:00", "12-31-9923:59", "02-29-0012:00", "03-29-2601:59",
                               "03-29-2603:00", "10-25-2602:30", "06-30-3723:59", "01-18-3812:00"};
  for (const char* tz : {"UTC", "EST5EDT", kBerlin, kCentralEurope, "Asia/Kolkata", "JST-9",
                         "America/St_Johns", "Australia/Lord_Howe", "Pacific/Kiritimati"}) {
    zone.Set(tz);
    for (const char* text : texts)
      EXPECT_EQ(QwkText(UnixToDate(*host, DateTextToUnix(*host, text))), text) << tz;
  }
}

}  // namespace
}  // namespace corvane
