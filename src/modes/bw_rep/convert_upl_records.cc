#include <algorithm>
#include <vector>

#include "modes/bw_rep/blue_wave_to_rep_run.h"
#include "modes/bw_rep/upl_file.h"
#include "formats/inf_file.h"
#include "formats/reply_files.h"
#include "run/text.h"
#include "run/program_end.h"

namespace corvane {
namespace {

// The destination of a netmail reply; none for another, or one without an address.
std::optional<NetAddress> NetmailDestination(const UplRecord& record) {
  if (!(record.Word(upl::kAttribute) & upl::kNetmail)) return std::nullopt;
  NetAddress d{record.Word(upl::kDestination), record.Word(upl::kDestination + 2),
               record.Word(upl::kDestination + 4), record.Word(upl::kDestination + 6)};
  if (d.zone == 0 && d.net == 0 && d.node == 0) return std::nullopt;
  return d;
}

// The areas of the .INF copy, for the echo tags; none when it cannot be read or its
// records do not fit the lengths it declares.
std::vector<InfArea> ReadInfAreas(Runtime& rt, std::string_view path) {
  StreamFile inf(rt);
  if (inf.Open(path) != kDosOk) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(inf.Size(), 0)));
  bytes.resize(inf.Read(bytes.data(), bytes.size()));
  inf.Close();
  return ParseInfAreas(bytes).value_or(std::vector<InfArea>{});
}

}  // namespace

// Readers of the format's third level write only the .UPL: its header names its own length
// and the record length, and each active record carries the echo tag of its area.
std::int32_t ConvertUplRecords(BlueWaveToRepRun& rep) {
  Runtime& rt = rep.rt;
  UplFile upl(rt);
  switch (upl.Open(rep.UplPath())) {
    case UplFile::Opened::kOk:
      break;
    case UplFile::Opened::kUnreadable:
      EndWithLineAndPrompt(rep.rt.console, "Unable to read BlueWave mail upload information file!");
    case UplFile::Opened::kInvalidHeader:
      EndWithLineAndPrompt(rep.rt.console, "Invalid BlueWave mail upload information file header!");
    case UplFile::Opened::kCutShort:
      // The file was cut: as with the .UPI, the set stays whole.
      EndWithLineAndPrompt(rep.rt.console, "BlueWave mail upload information file is cut short!");
  }
  std::vector<InfArea> areas = ReadInfAreas(rt, rep.locations.inf_copy_path);

  UplRecord record;
  std::int32_t active = 0;
  while (upl.Next(record)) {
    std::uint16_t attribute = record.Word(upl::kAttribute);
    if (attribute & upl::kInactive) continue;

    rep.header = QwkHeader::Blank();
    PutReplyNames(rep.header, record.Field(upl::kFrom, upl::kNameWidth),
                  record.Field(upl::kTo, upl::kNameWidth),
                  record.Field(upl::kSubject, upl::kSubjectWidth));
    PutReplyQwkeLines(rep, record.Field(upl::kTo, upl::kNameWidth),
                      record.Field(upl::kSubject, upl::kSubjectWidth), NetmailDestination(record));
    PutReplyDateTime(rep, record.Long(upl::kUnixTime));
    PutUplReference(rep.header, static_cast<std::uint32_t>(record.Long(upl::kReplyTo)));

    std::string file_name = record.Text(upl::kFileName, upl::kFileNameWidth);
    std::string echo_tag = record.Text(upl::kEchoTag, upl::kEchoTagWidth);
    std::uint16_t conference =
        ConferenceOfEchoTag(areas, echo_tag).value_or(DigitsToWord(NameOf(file_name)));
    AppendRepMessage(rep, file_name, conference, (attribute & upl::kPrivate) != 0,
                     ReplyLineEnds::kAny);
    ++active;
  }
  upl.Close();
  return active;
}

}  // namespace corvane
