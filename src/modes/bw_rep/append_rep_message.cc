#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "modes/bw_rep/blue_wave_to_rep_run.h"
#include "formats/own_files.h"
#include "formats/qwk_extended.h"
#include "formats/reply_files.h"
#include "files/output_set.h"
#include "run/calendar.h"
#include "files/dos_files.h"
#include "run/text.h"
#include "run/program_end.h"

namespace corvane {

namespace {

constexpr std::size_t kMaxTextBytes = kMaxReplyTextBlocks * kQwkBlockSize;

// Turns the line ends in place; returns the new length (never longer).
std::size_t ConvertLineEnds(std::uint8_t* text, std::size_t length, ReplyLineEnds line_ends) {
  std::size_t to = 0;
  for (std::size_t from = 0; from < length; ++from) {
    std::uint8_t byte = text[from];
    if (byte == '\r') {
      text[to++] = kQwkLineEnd;
      if (from + 1 < length && text[from + 1] == '\n') ++from;
    } else if (byte == '\n' && line_ends == ReplyLineEnds::kAny) {
      text[to++] = kQwkLineEnd;
    } else {
      text[to++] = byte;
    }
  }
  return to;
}

std::size_t RoundUpToBlock(std::size_t length) {
  return (length + kQwkBlockSize - 1) / kQwkBlockSize * kQwkBlockSize;
}

// The last component of a path, letters folded, for comparing names as the file system
// finds them.
std::string FoldedEntryName(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  UpperCase(name);
  return name;
}

// Names a reply must never be read from: the program's own files of every kind
// (HasOwnFileName), the program, its configuration and the .INF copy, whichever directory
// ReplyDir happens to be.
bool IsReservedName(const BlueWaveToRepRun& rep, std::string_view file_name) {
  if (HasOwnFileName(file_name, rep.locations.bbs_id)) return true;
  const std::string name = FoldedEntryName(file_name);
  return std::find(rep.own_names.begin(), rep.own_names.end(), name) != rep.own_names.end();
}

// A caller's name that is one of the program's own files: the usual line on the console,
// the reason on standard error.
[[noreturn]] void RefuseOwnFile(BlueWaveToRepRun& rep, const std::string& path) {
  const std::string shown = ShownName(rep.rt.host.NameOnDisk(path));
  ReportRefusal(rep.rt, shown, kRefusedOwnFile);
  EndWithLineAndPrompt(rep.rt.console, "Unable to open file: " + shown);
}

}  // namespace

void NoteOwnFiles(BlueWaveToRepRun& rep) {
  Host& host = rep.rt.host;
  for (const std::string& path :
       {host.ProgramPath(), rep.locations.cfg_path, rep.locations.inf_copy_path}) {
    rep.own_names.push_back(FoldedEntryName(path));
    if (std::optional<EntryInfo> entry = host.FindEntry(path)) rep.own_ids.insert(FileIdentity(*entry));
  }
}

void AppendRepMessage(BlueWaveToRepRun& rep, std::string_view file_name, std::uint16_t conference,
                      bool is_private, ReplyLineEnds line_ends) {
  Runtime& rt = rep.rt;
  ++rep.result.items;
  rep.result.conferences.insert(conference);
  std::string path = rep.locations.reply_dir + std::string(file_name);
  // The name comes from outside input: only a plain file of the caller's own in ReplyDir is
  // read (and later deleted), never one of the program's, and each file only once.
  if (!IsPlainReplyFileName(file_name))
    EndWithLineAndPrompt(rep.rt.console, "Unable to open file: " + ShownName(path));
  if (IsReservedName(rep, file_name)) RefuseOwnFile(rep, path);
  StreamFile text_file(rt);
  if (int error = text_file.Open(path, OpenMode::CallerInput()); error != kDosOk) {
    EndWithLineAndPrompt(rep.rt.console,
                         "Unable to open file: " + ShownName(rt.host.NameOnDisk(path)));
  }
  std::string identity = text_file.Identity();
  if (rep.own_ids.contains(identity)) RefuseOwnFile(rep, path);
  // A .UPI that names one file twice must not send it twice; the first reading consumed it.
  if (!rep.consumed_ids.insert(std::move(identity)).second)
    EndWithLineAndPrompt(rep.rt.console,
                         "Unable to open file: " + ShownName(rt.host.NameOnDisk(path)));
  std::int64_t size = text_file.Size();
  // CR LF pairs shrink to one byte, so a file of more than twice the limit cannot fit.
  if (size > static_cast<std::int64_t>(2 * kMaxTextBytes))
    EndWithLineAndPrompt(rep.rt.console,
                         "Reply text too long: " + ShownName(rt.host.NameOnDisk(path)));
  // The QWKE lines go first, in front of the text.
  const std::size_t lines = rep.qwke_lines.size();
  std::size_t room =
      RoundUpToBlock(lines + static_cast<std::size_t>(std::max<std::int64_t>(size, 1)));
  if (rep.text.size() < room) dos_getmem(rt, rep.text, room);
  std::size_t length = text_file.Read(rep.text.data() + lines, static_cast<std::size_t>(size));
  if (length == 0)
    EndWithLineAndPrompt(rep.rt.console, "Read error on: " + ShownName(rt.host.NameOnDisk(path)));
  text_file.Close();

  length = lines + ConvertLineEnds(rep.text.data() + lines, length, line_ends);
  std::memcpy(rep.text.data(), rep.qwke_lines.data(), lines);
  std::size_t padded = RoundUpToBlock(length);
  if (padded > kMaxTextBytes)
    EndWithLineAndPrompt(rep.rt.console,
                         "Reply text too long: " + ShownName(rt.host.NameOnDisk(path)));
  std::memset(rep.text.data() + length, ' ', padded - length);

  QwkHeader& header = rep.header;
  header.SetText(qwk::kNumber, qwk::kNumberWidth, NumberToText(conference));
  header.SetWord(qwk::kConference, conference);
  header.SetWord(qwk::kLogicalNumber, 0);
  header.bytes[qwk::kActive] = kQwkActive;
  header.bytes[qwk::kNetTag] = ' ';
  if (is_private) header.bytes[qwk::kStatus] = '*';
  header.SetText(qwk::kBlocks, qwk::kBlocksWidth, NumberToText(padded / kQwkBlockSize + 1));

  if (!rep.packet.Write(header.bytes.data(), header.bytes.size()))
    EndWithLineAndPrompt(rep.rt.console, "Unable to write reply header to file: " +
                                             ShownName(rt.host.NameOnDisk(rep.PacketPath())));
  if (!rep.packet.Write(rep.text.data(), padded))
    EndWithLineAndPrompt(rep.rt.console, "Unable to write reply to file: " +
                                             ShownName(rt.host.NameOnDisk(rep.PacketPath())));

  rep.consumed_texts.push_back(std::move(path));
}

void PutQwkDateTime(QwkHeader& header, int year, int month, int day, int hour, int minute) {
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
  CalendarFields now = rep.rt.host.Now();
  PutQwkDateTime(rep.header, now.year, now.month, now.day, now.hour, now.minute);
}

void PutReplyQwkeLines(BlueWaveToRepRun& rep, std::span<const std::uint8_t> to,
                       std::span<const std::uint8_t> subject,
                       std::optional<NetAddress> destination) {
  rep.qwke_lines.clear();
  if (!rep.locations.output.extended) return;
  std::string to_text = FieldToString(to, static_cast<int>(to.size()));
  to_text.resize(std::min(to_text.find('\0'), to_text.size()));
  RTrim(to_text);
  std::string subject_text = FieldToString(subject, static_cast<int>(subject.size()));
  subject_text.resize(std::min(subject_text.find('\0'), subject_text.size()));
  RTrim(subject_text);
  // A netmail recipient goes as a line whatever its length: the header has no address.
  if (destination) to_text += "@" + NetAddressText(*destination);
  AppendQwkeLines(rep.qwke_lines, {subject_text, to_text, {}, destination.has_value()},
                  static_cast<char>(kQwkLineEnd));
}

void PutReplyNames(QwkHeader& header, std::span<const std::uint8_t> from,
                   std::span<const std::uint8_t> to, std::span<const std::uint8_t> subject) {
  header.SetText(qwk::kFrom, qwk::kNameWidth, FieldToString(from, qwk::kNameWidth));
  header.SetText(qwk::kTo, qwk::kNameWidth, FieldToString(to, qwk::kNameWidth));
  header.SetText(qwk::kSubject, qwk::kNameWidth, FieldToString(subject, qwk::kNameWidth));
}

}  // namespace corvane
