#include "modes/qwk_bw/convert_qwk_to_blue_wave.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/blue_wave_mail.h"
#include "formats/control_dat.h"
#include "formats/inf_file.h"
#include "formats/qwk_extended.h"
#include "host/file.h"
#include "modes/qwk_bw/blue_wave_areas.h"
#include "modes/qwk_bw/blue_wave_message.h"
#include "modes/qwk_bw/headers_dat_reader.h"
#include "modes/qwk_bw/qwk_packet_walk.h"
#include "files/dos_files.h"
#include "files/file_copy.h"
#include "files/output_set.h"
#include "run/program_end.h"
#include "files/stream_file.h"
#include "run/text.h"

namespace corvane {
namespace {

constexpr std::size_t kReadBlockBytes = 256 * 1024;
// The .DAT and the .FTI are written behind the conversion in blocks of these sizes.
constexpr std::size_t kDatBlockBytes = 1024 * 1024;
constexpr std::size_t kFtiBlockBytes = 256 * 1024;

StreamWindow WrittenBehind(std::size_t bytes) {
  StreamWindow window;
  window.bytes = bytes;
  window.write_behind = true;
  return window;
}
// CONTROL.DAT of 65,536 conferences with long names stays well below this.
constexpr std::int64_t kMaxControlBytes = 8 * 1024 * 1024;
constexpr std::int64_t kMaxToReaderBytes = 8 * 1024 * 1024;

// A small input read whole; an absent one gives nullopt when optional, a failure otherwise.
std::optional<std::string> ReadSmallInput(Runtime& rt, const std::string& path, std::int64_t limit,
                                          bool optional) {
  StreamFile file(rt);
  const int error = file.Open(path, OpenMode::CallerInput());
  if (error == kDosFileNotFound && optional) return std::nullopt;
  if (error != kDosOk) {
    ReportRefusal(rt, path, error);
    EndWithLineAndPrompt(rt.console, DiskEntryName(rt, path) + " open error!");
  }
  const std::int64_t size = file.Size();
  if (size > limit)
    EndWithLineAndPrompt(rt.console, DiskEntryName(rt, path) + " is " + GroupedNumber(size) +
                                         " bytes, more than the " + GroupedNumber(limit) +
                                         " it may have");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (file.Read(bytes.data(), bytes.size()) < bytes.size())
    EndWithLineAndPrompt(rt.console, DiskEntryName(rt, path) + " read error!");
  return bytes;
}

struct AreaPlan {
  std::int64_t messages = 0;   // counted before the conversion
  std::int64_t written = 0;    // records written so far
  std::int64_t personal = 0;
  std::uint32_t fti_offset = 0;
};

// "conf  number to subject" as BW-QWK lists a message: the conference right-aligned in five
// columns, then the header's own fields.
std::string_view ListingLine(const WalkedMessage& message, std::string& line) {
  const std::string conference = std::to_string(message.conference);
  line.assign("\r\n").append(conference.size() < 5 ? 5 - conference.size() : 0, ' ');
  line.append(conference).append("  ");
  const auto* h = reinterpret_cast<const char*>(message.header.bytes.data());
  line.append(h + qwk::kNumber, qwk::kNumberWidth).push_back(' ');
  line.append(h + qwk::kTo, qwk::kNameWidth).push_back(' ');
  line.append(h + qwk::kSubject, qwk::kNameWidth);
  return line;
}

class QwkToBlueWave {
 public:
  QwkToBlueWave(Runtime& rt, const Locations& locations)
      : rt_(rt), locations_(locations), outputs_(rt), messages_(rt),
        headers_(rt), inf_(rt), mix_(rt), fti_(rt), dat_(rt) {}

  ModeResult Run() {
    ClaimDirectoryOrEnd(rt_, locations_.packet_dir, &lock_);
    RefuseClashingName();
    ReadControlFiles();
    OpenMessages();
    CreateOutputs();
    // Boards write each conference's messages together, and then one walk does; a packet
    // that mixes them is counted first, so each area's records can still lie together.
    if (!ConvertMessages(false)) {
      rt_.console.Write("\r\nMESSAGES.DAT mixes the conferences: converting again area by area\r\n");
      CountMessages();
      StartAgain();
      if (!ConvertMessages(true))
        EndWithLineAndPrompt(rt_.console,
                             DiskEntryName(rt_, messages_path_) + " changed while it was read");
    }
    WriteAreaIndex();
    PutInPlace();
    return Summary();
  }

 private:
  std::string PacketPath(std::string_view name) const { return locations_.packet_dir + std::string(name); }
  std::string OutputPath(std::string_view extension) const {
    return locations_.packet_dir + locations_.bbs_id + std::string(extension);
  }

  // BBS_ID.DAT must not be one of the QWK packet's own .DAT files, which stay as they are.
  void RefuseClashingName() {
    for (std::string_view name : {"MESSAGES", "CONTROL", "HEADERS", "VOTING"})
      if (EqualIgnoringCase(locations_.bbs_id, name))
        EndWithLineAndPrompt(rt_.console, locations_.bbs_id + ".DAT is also a QWK packet file!");
  }

  void ReadControlFiles() {
    const std::optional<std::string> control_text =
        ReadSmallInput(rt_, PacketPath("CONTROL.DAT"), kMaxControlBytes, false);
    std::string why;
    std::optional<ControlDat> control = ParseControlDat(*control_text, &why);
    if (!control) EndWithLineAndPrompt(rt_.console, why);
    control_ = std::move(*control);
    for (const QwkConference& conference : control_.conferences) conferences_.insert(conference.number);

    if (auto text = ReadSmallInput(rt_, PacketPath("TOREADER.EXT"), kMaxToReaderBytes, true))
      toreader_ = ParseToReaderExt(*text);
    // The reader files the packet really holds, in CONTROL.DAT's order.
    for (const std::string& name : control_.reader_files) {
      if (name.empty() || name.find_first_of("/\\") != std::string::npos) continue;
      if (auto entry = rt_.host.FindEntry(PacketPath(name)); entry && entry->is_regular)
        reader_files_.push_back(name);
    }
  }

  void OpenMessages() {
    messages_path_ = PacketPath("MESSAGES.DAT");
    StreamWindow window;
    window.bytes = kReadBlockBytes;
    window.read_ahead = true;
    if (int error = messages_.Open(messages_path_, OpenMode::CallerInput(), window);
        error != kDosOk) {
      ReportRefusal(rt_, messages_path_, error);
      EndWithLineAndPrompt(rt_.console, DiskEntryName(rt_, messages_path_) + " open error!");
    }
    messages_size_ = dos_filesize(rt_, messages_path_);
    const int error = headers_.Open(PacketPath("HEADERS.DAT"));
    if (error != kDosOk && error != kDosFileNotFound) {
      ReportRefusal(rt_, PacketPath("HEADERS.DAT"), error);
      EndWithLineAndPrompt(rt_.console,
                           DiskEntryName(rt_, PacketPath("HEADERS.DAT")) + " open error!");
    }
  }

  // The first walk counts each conference's messages, so that each area's .FTI records lie
  // together in .INF order whatever the order of MESSAGES.DAT.
  void CountMessages() {
    WalkQwkMessages(
        messages_, messages_size_, conferences_,
        [&](const WalkedMessage& message) {
          ++areas_[message.conference].messages;
          return true;
        },
        [](const WalkReport&) {});
    std::uint32_t offset = 0;
    for (const QwkConference& conference : control_.conferences) {
      auto found = areas_.find(conference.number);
      if (found == areas_.end()) continue;
      found->second.fti_offset = offset;
      offset += static_cast<std::uint32_t>(found->second.messages * fti::kRecordSize);
    }
  }

  void Create(StreamFile& file, const std::string& path, const StreamWindow& window = {}) {
    Created(outputs_.Create(file, path, window), path);
  }
  void Created(int error, const std::string& path) {
    if (error != kDosOk) {
      ReportRefusal(rt_, path, error);
      EndWithLineAndPrompt(rt_.console,
                           "Unable to create " + ShownName(rt_.host.NameOnDisk(path)) + "!");
    }
  }
  [[noreturn]] void WriteFailure(const std::string& path) {
    EndWithLineAndPrompt(rt_.console,
                         ShownName(rt_.host.NameOnDisk(path)) + " write error! (disk full?)");
  }
  void Write(StreamFile& file, const std::string& path, const void* bytes, std::size_t count) {
    if (!file.Write(bytes, count)) WriteFailure(path);
  }
  void Write(StreamFile& file, const std::string& path, std::string_view bytes) {
    Write(file, path, bytes.data(), bytes.size());
  }

  void CreateOutputs() {
    // The set puts the file created last in place first: the .INF goes in last, so a
    // reader that finds it finds the rest.
    Create(inf_, OutputPath(".INF"));
    Create(mix_, OutputPath(".MIX"));
    Create(fti_, OutputPath(".FTI"), WrittenBehind(kFtiBlockBytes));
    Create(dat_, OutputPath(".DAT"), WrittenBehind(kDatBlockBytes));
    if (!locations_.output.loss_report.empty()) Create(loss_report_, locations_.output.loss_report);
    const std::vector<std::uint8_t> inf =
        BuildBlueWaveInf(control_, toreader_ ? &*toreader_ : nullptr, reader_files_, locations_.bbs_id);
    Write(inf_, OutputPath(".INF"), inf.data(), inf.size());
    login_ = control_.user_name;
    if (toreader_) alias_ = toreader_->alias;
  }

  bool IsPersonal(std::string_view to) const {
    return (!login_.empty() && EqualIgnoringCase(to, login_)) ||
           (!alias_.empty() && EqualIgnoringCase(to, alias_));
  }

  // A line of the loss report, when the options name one: "conference TAB number TAB field
  // TAB kind TAB detail", as BW-QWK writes its own.
  void NoteLoss(const QwkHeader& header, std::string_view field, std::string_view kind,
                std::string_view detail) {
    if (locations_.output.loss_report.empty()) return;
    // Written as they come: a packet of a million votes needs no memory for them.
    const QwkMessageFields fields = ParseQwkHeader(header);
    Write(loss_report_, locations_.output.loss_report,
          NumberToText(fields.conference) + "\t" + NumberToText(fields.number) + "\t" +
              std::string(field) + "\t" + std::string(kind) + "\t" + std::string(detail) + "\n");
  }

  void StartAgain() {
    // The walk again writes what the first one did, and more: the same places are overwritten.
    if (loss_report_.is_open()) loss_report_.Seek(0);
    if (!dat_.Seek(0)) WriteFailure(OutputPath(".DAT"));
    dat_bytes_ = 0;
    converted_ = 0;
    messages_with_losses_ = 0;
    converted_conferences_.clear();
    for (auto& [conference, area] : areas_) area.written = area.personal = 0;
    if (headers_.is_open()) headers_.Open(PacketPath("HEADERS.DAT"));
  }

  // One walk of MESSAGES.DAT, each message's .FTI record where its area's records lie: in
  // the order of the messages (planned false), which fails at the first message of an area
  // that an earlier area's messages came between, or where CountMessages put each area.
  bool ConvertMessages(bool planned) {
    rt_.console.WriteAt(7, 4, " Conf  Msg#    Message To                Subject");
    std::uint32_t next_fti_offset = 0;
    std::uint16_t current_conference = 0;
    // Kept from one message to the next, with their room.
    std::string blocks, listing;
    QwkMessageFields fields;
    BlueWaveMessage converted;
    const std::string dat_path = OutputPath(".DAT"), fti_path = OutputPath(".FTI");
    counts_ = WalkQwkMessages(
        messages_, messages_size_, conferences_,
        [&](const WalkedMessage& message) {
          AreaPlan& area = areas_[message.conference];
          if (!planned) {
            if (area.written > 0 && message.conference != current_conference) return false;
            if (area.written == 0) area.fti_offset = next_fti_offset;
            current_conference = message.conference;
            next_fti_offset += fti::kRecordSize;
          } else if (area.written >= area.messages) {
            // A message the counting walk did not see: the file changed under us.
            return false;
          }
          // The text where it lies in the block read, unless it runs past it.
          const auto text_bytes = static_cast<std::size_t>(message.blocks - 1) * kQwkBlockSize;
          messages_.Seek(message.offset + static_cast<std::int64_t>(kQwkBlockSize));
          std::string_view text;
          if (const std::uint8_t* view = messages_.View(text_bytes)) {
            text = {reinterpret_cast<const char*>(view), text_bytes};
          } else {
            blocks.resize(text_bytes);
            if (messages_.Read(blocks.data(), blocks.size()) < blocks.size())
              EndWithLineAndPrompt(rt_.console, DiskEntryName(rt_, messages_path_) + " read error!");
            text = blocks;
          }
          const HeadersSection* section =
              headers_.SectionAt(static_cast<std::uint32_t>(message.offset));
          MessageExtras extras;
          if (section) extras = ExtrasOfSection(*section);
          ParseQwkHeader(message.header, &fields);
          MakeBlueWaveMessage(fields, text, section ? &extras : nullptr, &converted);
          if (converted.losses.Any()) {
            ++messages_with_losses_;
            NoteLoss(message.header, "text", "not-in-cp437",
                     converted.losses.missing + (converted.losses.invalid.empty() ? "" : " (bytes of no UTF-8)"));
          }

          const std::int64_t dat_offset = dat_bytes_;
          if (dat_offset + static_cast<std::int64_t>(converted.text.size()) > 0xFFFFFFFFll)
            EndWithLineAndPrompt(rt_.console,
                                 ShownName(rt_.host.NameOnDisk(dat_path)) +
                                     " would pass 4 GB, more than a Blue Wave packet can address");
          Write(dat_, dat_path, converted.text.data(), converted.text.size());
          dat_bytes_ += static_cast<std::int64_t>(converted.text.size());
          const FtiRecord record = BuildFtiRecord({
              .from = converted.from, .to = converted.to, .subject = converted.subject,
              .date = converted.date, .number = converted.number,
              .reply_to = converted.reply_to,
              .text_offset = static_cast<std::uint32_t>(dat_offset),
              .text_length = static_cast<std::int32_t>(converted.text.size()),
              .flags = converted.flags, .zone = converted.zone, .net = converted.net,
              .node = converted.node});
          // In MESSAGES.DAT order each record follows the one before; only a packet that
          // mixes the conferences moves about.
          if (!fti_.Seek(static_cast<std::int64_t>(area.fti_offset) +
                         area.written * static_cast<std::int64_t>(fti::kRecordSize)))
            WriteFailure(fti_path);
          Write(fti_, fti_path, record.data(), record.size());
          ++area.written;
          if (IsPersonal(converted.to)) ++area.personal;
          converted_conferences_.insert(message.conference);
          ++converted_;
          rt_.console.Write(ListingLine(message, listing));
          return true;
        },
        [&](const WalkReport& report) {
          rt_.console.Write("\r\n" + report.line);
          NoteLoss(report.header, "message", report.kind, report.line);
        });
    rt_.console.Write("\r\n\r\n");
    return counts_.messages == converted_;
  }

  // One record per area with messages, in .INF order: readers match them to the areas
  // scanning forward only.
  void WriteAreaIndex() {
    const std::string mix_path = OutputPath(".MIX");
    for (const QwkConference& conference : control_.conferences) {
      auto found = areas_.find(conference.number);
      if (found == areas_.end() || found->second.written == 0) continue;
      const AreaPlan& area = found->second;
      const MixRecord record = BuildMixRecord(
          std::to_string(conference.number), static_cast<std::uint16_t>(std::min<std::int64_t>(area.written, 65535)),
          static_cast<std::uint16_t>(std::min<std::int64_t>(area.personal, 65535)), area.fti_offset);
      Write(mix_, mix_path, record.data(), record.size());
    }
  }

  void PutInPlace() {
    messages_.Close();
    if (loss_report_.is_open() && !loss_report_.Close()) WriteFailure(locations_.output.loss_report);
    if (!dat_.Close()) WriteFailure(OutputPath(".DAT"));
    if (!fti_.Close()) WriteFailure(OutputPath(".FTI"));
    for (auto [file, extension] : {std::pair{&mix_, ".MIX"}, {&inf_, ".INF"}})
      if (!file->Close()) WriteFailure(OutputPath(extension));
    if (outputs_.Sync() != kDosOk || outputs_.PutInPlace() != kDosOk)
      WriteFailure(outputs_.failed_name().empty() ? OutputPath(".INF") : outputs_.failed_name());
    // The reply modes and the next runs read the user's names and the areas from the copy.
    CopyFile(rt_, OutputPath(".INF"), locations_.inf_copy_path);
  }

  ModeResult Summary() {
    ModeResult result;
    result.items = converted_;
    result.conferences = converted_conferences_;
    std::string summary = "QWK-BW: " + CountOf(converted_, "message", "messages") + " in " +
                          CountOf(static_cast<std::int64_t>(converted_conferences_.size()),
                                  "conference", "conferences") +
                          " -> " + ShownName(rt_.host.NameOnDisk(locations_.packet_dir)) + " (" +
                          locations_.bbs_id + ".DAT " + GroupedNumber(dat_bytes_) + " bytes)";
    auto counted = [](std::int64_t n, const char* one, const char* many) {
      return GroupedNumber(n) + " " + (n == 1 ? one : many);
    };
    if (counts_.votes > 0) summary += "; " + counted(counts_.votes, "vote", "votes") + " passed over";
    if (counts_.damaged > 0)
      summary += "; " + counted(counts_.damaged, "damaged message", "damaged messages") + " passed over";
    if (messages_with_losses_ > 0)
      summary += "; " + GroupedNumber(messages_with_losses_) +
                 " messages with characters code page 437 lacks";
    result.summary = std::move(summary);
    return result;
  }

  Runtime& rt_;
  const Locations& locations_;
  File lock_;
  OutputSet outputs_;
  StreamFile messages_;  // read ahead
  HeadersDatReader headers_;
  StreamFile inf_, mix_;
  StreamFile fti_, dat_;  // written behind
  std::string messages_path_;
  std::int64_t messages_size_ = 0;
  ControlDat control_;
  std::optional<ToReaderExt> toreader_;
  std::vector<std::string> reader_files_;
  std::set<std::uint16_t> conferences_;
  std::map<std::uint16_t, AreaPlan> areas_;
  std::string login_, alias_;
  WalkCounts counts_;
  std::int64_t converted_ = 0;
  std::set<std::int32_t> converted_conferences_;
  std::int64_t dat_bytes_ = 0;
  std::int64_t messages_with_losses_ = 0;
  StreamFile loss_report_{rt_};
};

}  // namespace

ModeResult RunQwkToBlueWave(Runtime& rt, const Locations& locations) {
  return QwkToBlueWave(rt, locations).Run();
}

}  // namespace corvane
