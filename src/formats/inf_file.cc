/*
 * Decodes .INF area records into InfArea values and searches them both ways, from conference to
 * echo tag and back. Both searches go in file order and take the first match.
 */
#include "formats/inf_file.h"

#include "formats/area_number.h"
#include "formats/blue_wave_mail.h"
#include "support/text.h"

namespace corvane {

InfArea InfAreaOf(std::span<const std::uint8_t, inf::kAreaRecordSize> record) {
  const std::uint8_t* r = record.data();
  InfArea area;
  area.conference = ConferenceOfAreaNumber(r + inf::kAreaNumber);
  area.echo_tag = FieldText(r + inf::kEchoTag, inf::kEchoTagWidth);
  area.title = FieldText(r + inf::kAreaTitle, inf::kAreaTitleWidth);
  return area;
}

std::vector<InfArea> ParseInfAreas(std::span<const std::uint8_t> inf_file) {
  std::vector<InfArea> areas;
  // A 1350-byte file gives one area: the record at 1230 ends at 1310, and the next would end at
  // 1390. A file shorter than the header gives none.
  for (std::size_t at = inf::kHeaderSize; at + inf::kAreaRecordSize <= inf_file.size();
       at += inf::kAreaRecordSize) {
    areas.push_back(InfAreaOf(inf_file.subspan(at).first<inf::kAreaRecordSize>()));
  }
  return areas;
}

std::optional<std::string> EchoTagOf(const std::vector<InfArea>& areas, std::uint16_t conference) {
  // An area with an empty tag is passed over, so a later one with the same conference can still
  // answer.
  for (const InfArea& area : areas)
    if (area.conference == conference && !area.echo_tag.empty()) return area.echo_tag;
  return std::nullopt;
}

std::optional<std::uint16_t> ConferenceOfEchoTag(const std::vector<InfArea>& areas,
                                                 std::string_view tag) {
  // Otherwise an empty tag would match the first untagged area.
  if (tag.empty()) return std::nullopt;
  for (const InfArea& area : areas)
    if (EqualIgnoringCase(area.echo_tag, tag)) return area.conference;
  return std::nullopt;
}

}  // namespace corvane
