/*
 * Turns the bytes of an .INF into record lengths and decoded areas, and a writer's fields back
 * into bytes. Parsing takes the lengths from DeclaredRecordLengths first; InfFits and AreaCount
 * then work on the file size with those lengths, and InfAreaOf decodes each record. The two
 * lookups walk the resulting vector in file order, so the first match wins. The build functions
 * put texts and little-endian words at the offsets from the header.
 */
#include "formats/inf_file.h"

#include <algorithm>

#include "formats/area_number.h"
#include "formats/blue_wave_mail.h"
#include "formats/little_endian.h"
#include "run/text.h"

namespace corvane {

namespace {
// The default member values, used both as the test for an original file and as the lower bound of
// declared lengths.
constexpr RecordLengths kOriginalLengths;
}  // namespace

bool RecordLengths::InfIsOriginal() const {
  return inf_header == kOriginalLengths.inf_header && inf_area == kOriginalLengths.inf_area;
}

bool RecordLengths::InfFits(std::int64_t size) const {
  if (size < static_cast<std::int64_t>(inf_header)) return false;
  return InfIsOriginal() || HoldsWholeRecords(size - static_cast<std::int64_t>(inf_header), inf_area);
}

// The division drops a cut last record: 1420 bytes of original lengths leave 190 after the header,
// which is 2 areas. The subtraction is signed so that a file shorter than its header gives 0 and
// not a huge count.
std::int64_t RecordLengths::AreaCount(std::int64_t size) const {
  const std::int64_t after_header = size - static_cast<std::int64_t>(inf_header);
  return after_header > 0 ? after_header / static_cast<std::int64_t>(inf_area) : 0;
}

RecordLengths DeclaredRecordLengths(std::span<const std::uint8_t> header) {
  RecordLengths lengths;
  if (header.size() < inf::kDeclaredLengthsEnd) return lengths;
  // With an original of 80, a declared 0 gives 80 and a declared 96 stays 96. The lower bound also
  // keeps the lengths above zero, which the division and the remainder taken with them rely on.
  auto declared = [&](std::size_t offset, std::size_t original) {
    return std::max<std::size_t>(GetWord(header.data() + offset), original);
  };
  lengths.inf_header = declared(inf::kHeaderLength, kOriginalLengths.inf_header);
  lengths.inf_area = declared(inf::kAreaInfoLength, kOriginalLengths.inf_area);
  lengths.mix = declared(inf::kMixRecordLength, kOriginalLengths.mix);
  lengths.fti = declared(inf::kFtiRecordLength, kOriginalLengths.fti);
  return lengths;
}

InfArea InfAreaOf(std::span<const std::uint8_t, inf::kAreaRecordSize> record) {
  const std::uint8_t* r = record.data();
  InfArea area;
  area.conference = ConferenceOfAreaNumber(r + inf::kAreaNumber);
  area.echo_tag = FieldText(r + inf::kEchoTag, inf::kEchoTagWidth);
  area.title = FieldText(r + inf::kAreaTitle, inf::kAreaTitleWidth);
  area.area_flags = GetWord(r + inf::kAreaFlags);
  return area;
}

std::optional<std::vector<InfArea>> ParseInfAreas(std::span<const std::uint8_t> inf_file) {
  const RecordLengths lengths = DeclaredRecordLengths(inf_file);
  const auto size = static_cast<std::int64_t>(inf_file.size());
  // A file of the original lengths that is shorter than its header holds no area.
  if (!lengths.InfIsOriginal() && !lengths.InfFits(size)) return std::nullopt;
  std::vector<InfArea> areas;
  const std::int64_t count = lengths.AreaCount(size);
  for (std::int64_t i = 0; i < count; ++i) {
    // Steps by the declared length but decodes the first 80 bytes, so fields a door added are
    // passed over: with records of 96 bytes the third starts at 1230 + 2 * 96 = 1422. The subspan
    // stays inside the file because only whole records are counted and none is shorter than 80.
    const std::size_t at = lengths.inf_header + static_cast<std::size_t>(i) * lengths.inf_area;
    areas.push_back(InfAreaOf(inf_file.subspan(at).first<inf::kAreaRecordSize>()));
  }
  return areas;
}

// An area of the conference with an empty tag does not end the search; a later one with a tag can
// still answer.
std::optional<std::string> EchoTagOf(const std::vector<InfArea>& areas, std::uint16_t conference) {
  for (const InfArea& area : areas)
    if (area.conference == conference && !area.echo_tag.empty()) return area.echo_tag;
  return std::nullopt;
}

std::optional<std::uint16_t> ConferenceOfEchoTag(const std::vector<InfArea>& areas,
                                                 std::string_view tag) {
  // An empty tag would otherwise match the first area that has none.
  if (tag.empty()) return std::nullopt;
  for (const InfArea& area : areas)
    if (EqualIgnoringCase(area.echo_tag, tag)) return area.conference;
  return std::nullopt;
}

std::vector<std::uint8_t> BuildInfHeader(const InfHeaderFields& f) {
  std::vector<std::uint8_t> bytes(inf::kHeaderSize, 0);
  std::uint8_t* h = bytes.data();
  h[0] = f.version;
  // Names past the fifth are dropped. Entry i starts at 1 + 13 * i, so the fifth ends at 66,
  // before login_name at 76.
  for (std::size_t i = 0; i < f.reader_files.size() && i < inf::kReaderFileCount; ++i)
    PutFieldText(h + inf::kReaderFiles + i * inf::kReaderFileWidth, inf::kReaderFileWidth,
                 f.reader_files[i]);
  PutFieldText(h + inf::kLoginName, inf::kUserNameWidth, f.login_name);
  PutFieldText(h + inf::kAliasName, inf::kUserNameWidth, f.alias_name);
  PutFieldText(h + inf::kSysopName, inf::kSysopNameWidth, f.sysop_name);
  PutWord(h + inf::kControlFlags, f.control_flags);
  PutFieldText(h + inf::kBbsName, inf::kBbsNameWidth, f.bbs_name);
  PutWord(h + inf::kHeaderLength, f.header_length);
  PutWord(h + inf::kAreaInfoLength, f.area_info_length);
  PutWord(h + inf::kMixRecordLength, f.mix_length);
  PutWord(h + inf::kFtiRecordLength, f.fti_length);
  h[inf::kUsesUplFile] = f.uses_upl_file;
  h[inf::kFromToLength] = f.from_to_length;
  h[inf::kSubjectLength] = f.subject_length;
  PutFieldText(h + inf::kPacketId, inf::kPacketIdWidth, f.packet_id);
  return bytes;
}

std::array<std::uint8_t, inf::kAreaRecordSize> BuildInfAreaRecord(const InfAreaFields& f) {
  std::array<std::uint8_t, inf::kAreaRecordSize> record{};
  std::uint8_t* r = record.data();
  PutFieldText(r + inf::kAreaNumber, inf::kAreaNumberWidth, f.area_number);
  PutFieldText(r + inf::kEchoTag, inf::kEchoTagWidth, f.echo_tag);
  PutFieldText(r + inf::kAreaTitle, inf::kAreaTitleWidth, f.title);
  PutWord(r + inf::kAreaFlags, f.area_flags);
  r[inf::kNetworkType] = f.network_type;
  return record;
}

}  // namespace corvane
