#include "modes/bw_qwk/control_file.h"

#include <array>
#include <string>
#include <vector>

#include "modes/bw_qwk/blue_wave_to_qwk_run.h"
#include "formats/area_number.h"
#include "formats/blue_wave_mail.h"
#include "formats/inf_file.h"
#include "run/calendar.h"
#include "files/dos_files.h"
#include "files/stream_file.h"
#include "run/text.h"
#include "run/program_end.h"

namespace corvane {

namespace {

constexpr std::size_t kControlNameWidth = 25;

std::string Text(const std::uint8_t* record, std::size_t offset, std::size_t width) {
  return std::string(FieldText(record + offset, width));
}

class ControlFile {
 public:
  ControlFile(Runtime& rt, std::string path, OutputSet* outputs)
      : rt_(rt), file_(rt), path_(std::move(path)), outputs_(outputs) {}

  void Create() {
    int error = outputs_ ? outputs_->Create(file_, path_) : file_.Create(path_);
    if (error != kDosOk) EndWithLineAndPrompt(rt_.console, "CONTROL.DAT create error!");
  }
  void Line(std::string_view text) {
    if (!file_.Write(text) || !file_.Write(kLineEnd)) Failed();
  }
  void Close() {
    if (!file_.Close()) Failed();
  }

 private:
  [[noreturn]] void Failed() { EndWithLineAndPrompt(rt_.console, "CONTROL.DAT write error!"); }
  Runtime& rt_;
  StreamFile file_;
  std::string path_;
  OutputSet* outputs_;
};

}  // namespace

UserNames UserNamesOf(const std::uint8_t* inf_header) {
  UserNames names;
  names.login_text =
      Text(inf_header, inf::kLoginName, inf::kUserNameWidth).substr(0, kControlNameWidth);
  Capitalise(names.login_text);
  names.alias_text =
      Text(inf_header, inf::kAliasName, inf::kUserNameWidth).substr(0, kControlNameWidth);
  RTrim(names.alias_text);
  Capitalise(names.alias_text);
  return names;
}

namespace {

using InfHeader = std::array<std::uint8_t, inf::kHeaderSize>;

// Opens the .INF and reads the fields of its header; a missing or short one, or one whose
// size does not fit the record lengths it declares, ends with a line and exit code 1. The
// file is left at its first area record.
InfHeader ReadInfHeader(Runtime& rt, StreamFile& inf_file, std::string_view inf_path,
                        RecordLengths* lengths) {
  if (int error = inf_file.Open(inf_path, OpenMode::CallerInput()); error != kDosOk) {
    ReportRefusal(rt, ShownName(rt.host.NameOnDisk(inf_path)), error);
    EndWithLineAndPrompt(rt.console, ShownName(rt.host.NameOnDisk(inf_path)) + " open error!");
  }
  InfHeader header{};
  const std::int64_t size = inf_file.Size();
  if (size < static_cast<std::int64_t>(inf::kHeaderSize) ||
      inf_file.Read(header.data(), header.size()) < header.size())
    EndWithLineAndPrompt(rt.console,
                         ShownName(rt.host.NameOnDisk(inf_path)) + " header read error!");
  *lengths = DeclaredRecordLengths(header);
  if (size < static_cast<std::int64_t>(lengths->inf_header))
    EndWithLineAndPrompt(rt.console,
                         ShownName(rt.host.NameOnDisk(inf_path)) + " header read error!");
  if (!lengths->InfFits(size))
    EndWithLineAndPrompt(rt.console, CutRecordLine(rt, inf_path, lengths->inf_area));
  inf_file.Seek(static_cast<std::int64_t>(lengths->inf_header));
  return header;
}

}  // namespace

std::string CutRecordLine(Runtime& rt, std::string_view path, std::size_t record_length) {
  return ShownName(rt.host.NameOnDisk(path)) + " does not end with a whole " +
         NumberToText(record_length) + "-byte record!";
}

InfHeaderFacts ReadInfHeaderFacts(Runtime& rt, std::string_view inf_path) {
  StreamFile inf_file(rt);
  InfHeaderFacts facts;
  const InfHeader header = ReadInfHeader(rt, inf_file, inf_path, &facts.lengths);
  inf_file.Close();
  facts.names = UserNamesOf(header.data());
  return facts;
}

ControlFileFacts WriteControlFile(Runtime& rt, std::string_view inf_path,
                                  std::int32_t message_total, OutputSet* outputs) {
  const std::string packet_id = NameOf(inf_path);
  const std::string packet_dir = DirectoryPrefixOf(inf_path);

  StreamFile inf_file(rt);
  RecordLengths lengths;
  const InfHeader header = ReadInfHeader(rt, inf_file, inf_path, &lengths);
  // Only whole area records count, in the count of line 11 and in the list: a short last
  // record would give the list one area more than the count says.
  const std::int64_t area_count = lengths.AreaCount(inf_file.Size());

  ControlFile control(rt, packet_dir + "CONTROL.DAT", outputs);
  control.Create();
  std::string bbs_name = Text(header.data(), inf::kBbsName, inf::kBbsNameWidth);
  RTrim(bbs_name);
  std::string sysop_name = Text(header.data(), inf::kSysopName, inf::kSysopNameWidth);
  RTrim(sysop_name);
  ControlFileFacts facts;
  const UserNames names = UserNamesOf(header.data());
  facts.alias = Text(header.data(), inf::kAliasName, inf::kUserNameWidth);
  RTrim(facts.alias);

  control.Line(bbs_name);
  control.Line("");
  control.Line("");
  control.Line(sysop_name + ", Sysop");
  control.Line("0000," + packet_id);
  control.Line(CurrentDateText(rt.host) + ", " + CurrentTimeText(rt.host));
  control.Line(names.login_text);
  control.Line("");
  control.Line("0");
  control.Line(NumberToText(message_total));
  control.Line(NumberToText(area_count - 1));  // -1 without areas: readers see none

  // The fields read lie in the first 80 bytes of each record; the rest is passed over.
  std::vector<std::uint8_t> area(lengths.inf_area);
  for (std::int64_t i = 0; i < area_count; ++i) {
    if (inf_file.Read(area.data(), area.size()) < area.size())
      EndWithLineAndPrompt(rt.console, ShownName(rt.host.NameOnDisk(inf_path)) + " read error!");
    // The conference number the area's messages carry, so readers that read it as a
    // number find them: "A12" is conference 12, "007" is 7.
    facts.conferences.push_back(ConferenceOfAreaNumber(area.data() + inf::kAreaNumber));
    facts.area_kinds.push_back({GetWord(area.data() + inf::kAreaFlags), area[inf::kNetworkType]});
    control.Line(NumberToText(facts.conferences.back()));
    control.Line(Text(area.data(), inf::kAreaTitle, inf::kAreaTitleWidth));
  }
  for (int entry = 0; entry < 3; ++entry)
    control.Line(Text(header.data(), inf::kReaderFiles + entry * inf::kReaderFileWidth,
                      inf::kReaderFileWidth));
  if (!names.alias_text.empty() && names.alias_text != names.login_text) {
    control.Line("1");
    control.Line(names.alias_text);
  } else {
    control.Line("0");
  }
  inf_file.Close();
  control.Close();
  return facts;
}

}  // namespace corvane
