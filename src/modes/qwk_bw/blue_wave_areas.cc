/*
 * Builds the bytes of a .INF in memory: the header first, then one area record per conference,
 * appended in the order CONTROL.DAT gives them. TOREADER.EXT is optional throughout; without it
 * the alias is not set and each area gets the default flags. Text taken from the packet is cut to
 * its field before it is handed to the record builders.
 */
#include "modes/qwk_bw/blue_wave_areas.h"

#include "formats/blue_wave_mail.h"
#include "formats/inf_file.h"
#include "modes/qwk_bw/blue_wave_message.h"

namespace corvane {
namespace {

// Text shorter than width, even empty, comes back whole. Callers pass the field's width less one,
// so a value never fills its field to the last byte.
std::string Cut(std::string_view text, std::size_t width) {
  return std::string(text.substr(0, width));
}

}  // namespace

// The first entry for the conference decides. A null toreader and a conference it does not list
// both end at the default after the loop.
BlueWaveAreaKind AreaKindOf(const ToReaderExt* toreader, std::uint16_t conference) {
  if (toreader) {
    for (const ToReaderArea& area : toreader->areas) {
      if (area.conference != conference) continue;
      BlueWaveAreaKind kind = BlueWaveAreaKindOf(area.flags);
      // The letters say nothing of scanning: every area of a packet is one the user scans.
      kind.area_flags |= area_flags::kScanning;
      return kind;
    }
  }
  return {static_cast<std::uint16_t>(area_flags::kScanning | area_flags::kPost), 0};
}

std::vector<std::uint8_t> BuildBlueWaveInf(const ControlDat& control, const ToReaderExt* toreader,
                                           const std::vector<std::string>& reader_files,
                                           std::string_view bbs_id) {
  InfHeaderFields header;
  header.version = 3;
  for (const std::string& name : reader_files) header.reader_files.push_back(Cut(name, inf::kReaderFileWidth - 1));
  header.login_name = Cut(control.user_name, inf::kUserNameWidth - 1);
  if (toreader) header.alias_name = Cut(toreader->alias, inf::kUserNameWidth - 1);
  header.sysop_name = Cut(control.sysop_name, inf::kSysopNameWidth - 1);
  header.bbs_name = Cut(control.bbs_name, inf::kBbsNameWidth - 1);
  // CONTROL.DAT's own id wins; the caller's is used only when that one is empty.
  header.packet_id = Cut(control.bbs_id.empty() ? bbs_id : control.bbs_id, inf::kPacketIdWidth - 1);
  // No offline configuration and no file requests: a QWK board takes neither from a
  // Blue Wave reader.
  header.control_flags = inf::kNoOfflineConfig | inf::kNoFileRequests;
  // The header states the record lengths a reader steps by, so these must be the sizes the records
  // are really written with.
  header.header_length = inf::kHeaderSize;
  header.area_info_length = inf::kAreaRecordSize;
  header.mix_length = mix::kRecordSize;
  header.fti_length = fti::kRecordSize;
  // Replies in a .UPL carry names and subjects longer than the .UPI's.
  header.uses_upl_file = 1;
  header.from_to_length = kBlueWaveNameWidth;
  header.subject_length = kBlueWaveSubjectWidth;
  std::vector<std::uint8_t> bytes = BuildInfHeader(header);

  for (const QwkConference& conference : control.conferences) {
    // The same text serves as area number and echo tag: conference 12 gets "12" in both, which
    // lets ConvertUplRecords look up a reply's conference by its tag.
    const std::string number = std::to_string(conference.number);
    const BlueWaveAreaKind kind = AreaKindOf(toreader, conference.number);
    const auto record = BuildInfAreaRecord({.area_number = number,
                                            .echo_tag = number,
                                            .title = std::string_view(conference.name).substr(
                                                0, std::min<std::size_t>(conference.name.size(),
                                                                         inf::kAreaTitleWidth - 1)),
                                            .area_flags = kind.area_flags,
                                            .network_type = kind.network_type});
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

}  // namespace corvane
