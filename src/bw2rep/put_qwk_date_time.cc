/*
 * Fills the text fields of a reply's QWK header: names, subject, date and time. Both record
 * converters call these on a freshly blanked header, before AppendRepMessage writes it to the
 * packet.
 */
#include "bw2rep/blue_wave_to_rep_run.h"
#include "support/calendar.h"
#include "support/text.h"

namespace corvane {

void PutQwkDateTime(QwkHeader& header, int year, int month, int day, int hour, int minute) {
  // A full year and a short one give the same result: 1995 and 95 both become 95.
  if (year > 1900) year -= 1900;
  header.SetText(qwk::kDate, qwk::kDateWidth,
                 TwoDigits(month) + "-" + TwoDigits(day) + "-" + TwoDigits(year));
  header.SetText(qwk::kTime, qwk::kTimeWidth, TwoDigits(hour) + ":" + TwoDigits(minute));
}

void PutReplyDateTime(BlueWaveToRepRun& rep, std::int32_t unix_time) {
  if (std::optional<CalendarFields> local = UnixToDate(rep.rt.host, unix_time)) {
    PutQwkDateTime(rep.header, local->year, local->month, local->day, local->hour, local->minute);
    return;
  }
  // One reading of the clock supplies both fields, so date and time cannot fall on either side of
  // midnight.
  CalendarFields now = rep.rt.host.Now();
  PutQwkDateTime(rep.header, now.year, now.month, now.day, now.hour, now.minute);
}

void PutReplyNames(QwkHeader& header, std::span<const std::uint8_t> from,
                   std::span<const std::uint8_t> to, std::span<const std::uint8_t> subject) {
  header.SetText(qwk::kFrom, qwk::kNameWidth, FieldToString(from, qwk::kNameWidth));
  header.SetText(qwk::kTo, qwk::kNameWidth, FieldToString(to, qwk::kNameWidth));
  header.SetText(qwk::kSubject, qwk::kNameWidth, FieldToString(subject, qwk::kNameWidth));
}

}  // namespace corvane
