#include "modes/bw_qwk/convert_blue_wave_to_qwk.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modes/bw_qwk/blue_wave_to_qwk_run.h"
#include "modes/bw_qwk/control_file.h"
#include "modes/bw_qwk/indexes.h"
#include "modes/bw_qwk/message_text.h"
#include "modes/bw_qwk/qwk_header.h"
#include "formats/area_number.h"
#include "files/dos_files.h"
#include "run/memory_blocks.h"
#include "run/program_end.h"
#include "run/text.h"

namespace corvane {

ModeResult RunBlueWaveToQwk(Runtime& rt, const Locations& locations) {
  BlueWaveToQwkRun state(rt, locations);
  ClaimDirectoryOrEnd(rt, locations.packet_dir, &state.lock);
  OpenConversionFiles(state);
  rt.console.WriteAt(7, 4, " Conf  Msg#    Message To                Subject");
  ConvertAllAreas(state);
  CloseConversionFiles(state);
  ControlFileFacts facts = WriteControlFile(rt, PacketFilePath(state, ".INF"),
                                            state.message_counter, &state.outputs);
  if (locations.output.extended) WriteToReaderExt(state, facts);
  WriteLossReport(state);
  state.indexes->Finish(state.messages_path, facts.conferences);
  // The inputs go only once the whole QWK packet is written, on disk and in place: a
  // failure or an interruption before that leaves every one of them, and every earlier
  // QWK file, as it was. Each output is flushed on its own, then the directory: a flush
  // of the whole file system would also wait for every other writer on it. The inputs go
  // in the same commit; one that will not go stays, as it always did.
  state.outputs.ConsumeWhenInPlace({state.fti_path, PacketFilePath(state, ".MIX"),
                                    PacketFilePath(state, ".DAT"), PacketFilePath(state, ".XTI")},
                                   false);
  if (state.outputs.Commit(locations.packet_dir) != kDosOk) {
    const std::string& failed = state.outputs.failed_name();
    if (failed.ends_with("CONTROL.DAT"))
      EndWithLineAndPrompt(rt.console, "CONTROL.DAT write error!");
    if (failed.ends_with(".NDX"))
      EndWithLine(rt.console, ShownName(rt.host.NameOnDisk(failed)) + " write error!");
    // MESSAGES.DAT, or the directory that holds the packet.
    MessagesWriteFailure(state);
  }
  std::string summary =
      "BW-QWK: " + CountOf(state.message_counter, "message", "messages") + " in " +
      CountOf(static_cast<std::int64_t>(state.conferences.size()), "conference", "conferences") +
      " -> " + ShownName(rt.host.NameOnDisk(locations.packet_dir)) + " (MESSAGES.DAT " +
      GroupedNumber(dos_filesize(rt, state.messages_path)) + " bytes)" + LossSummary(state);
  return {state.message_counter, std::move(state.conferences), std::move(summary)};
}

namespace {

StreamWindow DatWindow() {
  StreamWindow window;
  window.bytes = kIoBlockSize;
  window.room = kTextBufferSize;
  window.read_ahead = true;
  return window;
}

}  // namespace

void OpenConversionFiles(BlueWaveToQwkRun& state) {
  // A packet named MESSAGES or CONTROL keeps its texts in a file that the QWK packet
  // writes over (and, for CONTROL.DAT, then deletes as a consumed input).
  std::string name = state.locations.bbs_id;
  UpperCase(name);
  if (name == "MESSAGES" || name == "CONTROL")
    EndWithLineAndPrompt(state.rt.console,
                         state.locations.bbs_id + ".DAT is also a QWK packet file!");

  state.fti_path = PacketFilePath(state, ".FTI");
  StreamWindow fti_window;
  fti_window.bytes = kFtiBlockSize;
  fti_window.read_ahead = true;
  if (int error = state.fti.Open(state.fti_path, OpenMode::CallerInput(), fti_window);
      error != kDosOk) {
    ReportRefusal(state.rt, ShownName(state.rt.host.NameOnDisk(state.fti_path)), error);
    EndWithLineAndPrompt(state.rt.console,
                         ShownName(state.rt.host.NameOnDisk(state.fti_path)) + " open error!");
  }

  // Two input buffers, one read while the other is converted, and two output buffers, one
  // filling while the other is written.
  state.dat.Reserve(DatWindow());
  state.messages_path = state.locations.packet_dir + "MESSAGES.DAT";
  StreamWindow written_behind;
  written_behind.bytes = kIoBlockSize;
  written_behind.write_behind = true;
  StreamWindow messages_window = written_behind;
  messages_window.room = kOutputBufferSize - kIoBlockSize;
  if (state.outputs.Create(state.messages, state.messages_path, messages_window) != kDosOk)
    EndWithLineAndPrompt(state.rt.console, "MESSAGES.DAT create error!");
  if (state.locations.output.extended) {
    state.headers_path = state.locations.packet_dir + "HEADERS.DAT";
    // Its sections are handed over whole (WriteAndEmpty): the window itself stays empty.
    StreamWindow headers_window = written_behind;
    headers_window.bytes = kQwkBlockSize;
    if (state.outputs.Create(state.headers_file, state.headers_path, headers_window) != kDosOk)
      EndWithLineAndPrompt(state.rt.console, "HEADERS.DAT create error!");
  }
  // The packet block goes out with the first messages, in the same block write.
  QwkBlock block = MessagesPacketBlock();
  std::memcpy(state.messages.Room(), block.data(), block.size());
  state.messages.Wrote(block.size());

  if (int error = state.dat.Open(PacketFilePath(state, ".DAT"), OpenMode::CallerInput(), DatWindow());
      error != kDosOk) {
    ReportRefusal(state.rt, DiskEntryName(state.rt, PacketFilePath(state, ".DAT")), error);
    EndWithLineAndPrompt(state.rt.console,
                         DiskEntryName(state.rt, PacketFilePath(state, ".DAT")) + " open error!");
  }
  state.message_counter = 0;
  // The index records are taken as the messages are written, so the user's names are
  // needed before the first one.
  const InfHeaderFacts inf = ReadInfHeaderFacts(state.rt, PacketFilePath(state, ".INF"));
  state.lengths = inf.lengths;
  // Records of a declared length are only trusted when the file holds whole ones.
  if (state.lengths.fti != fti::kRecordSize && !HoldsWholeRecords(state.fti.Size(), state.lengths.fti))
    EndWithLineAndPrompt(state.rt.console,
                         CutRecordLine(state.rt, state.fti_path, state.lengths.fti));
  state.fti_tail.resize(state.lengths.fti - fti::kRecordSize);
  state.indexes.emplace(state.rt, DirectoryPrefixOf(state.messages_path), inf.names.alias_text,
                        inf.names.login_text, &state.outputs);
}

void MessagesWriteFailure(BlueWaveToQwkRun& state) {
  EndWithLineAndPrompt(state.rt.console, ShownName(state.rt.host.NameOnDisk(state.messages_path)) +
                                             " write error! (disk full?)");
}

namespace {

// Reads one whole record; the end of the file gives false, a partial record ends the
// run as a failed read.
template <typename Input>
bool ReadRecord(Input& file, std::uint8_t* record, std::size_t size) {
  std::size_t got = file.Read(record, size);
  if (got == 0 && size > 0) return false;
  if (got < size) RuntimeFailure(kRuntimeDiskReadError);
  return true;
}

// A record of a declared length: the fields read into record, the bytes after them into
// tail (empty for a record of the original length).
template <typename Input>
bool ReadRecord(Input& file, std::uint8_t* record, std::size_t size, std::vector<std::uint8_t>& tail) {
  if (!ReadRecord(file, record, size)) return false;
  if (!tail.empty() && file.Read(tail.data(), tail.size()) < tail.size())
    RuntimeFailure(kRuntimeDiskReadError);
  return true;
}

// "conf  number to subject", conference right-aligned in five columns; the line break
// comes first and the line stays open.
void WriteListingLine(BlueWaveToQwkRun& state) {
  char line[128];
  char* p = line;
  *p++ = '\r';
  *p++ = '\n';
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, state.conference_number).ptr;
  for (std::ptrdiff_t pad = 5 - (end - digits); pad > 0; --pad) *p++ = ' ';
  p = std::copy(digits, end, p);
  *p++ = ' ';
  *p++ = ' ';
  const auto* h = reinterpret_cast<const char*>(state.header);
  p = std::copy_n(h + qwk::kNumber, qwk::kNumberWidth, p);
  *p++ = ' ';
  p = std::copy_n(h + qwk::kTo, qwk::kNameWidth, p);
  *p++ = ' ';
  p = std::copy_n(h + qwk::kSubject, qwk::kNameWidth, p);
  state.rt.console.Write(std::string_view(line, p - line));
}

void ConvertArea(BlueWaveToQwkRun& state, const MixRecord& area) {
  const std::uint8_t* m = area.data();
  std::uint16_t message_count = GetWord(m + mix::kMessageCount);
  state.conference_number = ConferenceOfAreaNumber(m + mix::kAreaNumber);
  const std::uint32_t fti_length = static_cast<std::uint32_t>(state.lengths.fti);
  std::uint32_t first_record = GetLong(m + mix::kHeaderOffset) / fti_length;
  state.fti.Seek(static_cast<std::int64_t>(first_record) * fti_length);
  for (std::uint32_t i = 0; i < message_count; ++i) {
    if (!ReadRecord(state.fti, state.record.data(), fti::kRecordSize, state.fti_tail))
      RuntimeFailure(kRuntimeDiskReadError);
    ++state.message_counter;
    if (i == 0) state.conferences.insert(state.conference_number);
    const std::uint8_t* r = state.record.data();
    ReadMessageText(state, GetLong(r + fti::kTextOffset),
                    static_cast<std::int32_t>(GetLong(r + fti::kTextLength)));
    if (!state.locations.output.Classic()) PrepareMessage(state);
    BuildMessageText(state);
    FinishMessage(state);
    WriteListingLine(state);
    if (state.messages.full()) WriteFinishedMessages(state);
  }
}

}  // namespace

void ConvertAllAreas(BlueWaveToQwkRun& state) {
  StreamFile mix_file(state.rt);
  if (int error = mix_file.Open(PacketFilePath(state, ".MIX"), OpenMode::CallerInput());
      error != kDosOk) {
    ReportRefusal(state.rt, DiskEntryName(state.rt, PacketFilePath(state, ".MIX")), error);
    EndWithLineAndPrompt(state.rt.console,
                         DiskEntryName(state.rt, PacketFilePath(state, ".MIX")) + " open error!");
  }
  const std::size_t mix_length = state.lengths.mix;
  if (mix_length != mix::kRecordSize && !HoldsWholeRecords(mix_file.Size(), mix_length))
    EndWithLineAndPrompt(state.rt.console,
                         CutRecordLine(state.rt, PacketFilePath(state, ".MIX"), mix_length));
  MixRecord area;
  std::vector<std::uint8_t> tail(mix_length - mix::kRecordSize);
  while (ReadRecord(mix_file, area.data(), area.size(), tail)) {
    if (GetWord(area.data() + mix::kMessageCount) == 0) continue;
    ConvertArea(state, area);
  }
  state.rt.console.Write("\r\n\r\n");
  mix_file.Close();
}

namespace {

// Makes .DAT bytes [offset, offset + length) lie in the read window, reading the block
// that follows (or the one at offset); fewer bytes than that in the file end the run.
const std::uint8_t* TextInWindow(BlueWaveToQwkRun& state, std::int64_t offset, std::size_t length) {
  std::size_t held = 0;
  const std::uint8_t* text = state.dat.View(offset, length, &held);
  if (held < length) EndWithLineAndPrompt(state.rt.console, "BlueWave .DAT Read Error!");
  return text;
}

}  // namespace

// Each text is read from its own offset: texts that are not in .FTI order, or lengths
// that leave out the leading blank, then still give every message its own text. In a
// well-formed packet the texts follow one another and the .DAT is read front to back in
// whole blocks.
void ReadMessageText(BlueWaveToQwkRun& state, std::uint32_t text_offset, std::int32_t text_length) {
  std::int64_t length = text_length;
  if (length > kTextBufferSize) {
    state.rt.console.Write(kLineEnd);
    state.rt.console.WriteLine("  Message size truncated! -- Text larger than " +
                               NumberToText(kTextBufferSize) + " bytes!");
    length = kTextBufferSize;
  }
  state.read_position = 2;
  if (length <= 0) {
    state.bytes_read = 0;
    return;
  }
  std::size_t wanted = static_cast<std::size_t>(length);
  state.text = TextInWindow(state, text_offset, wanted);
  // The first byte is passed over in any case; a text that does not start with the
  // blank is converted as read.
  if (state.text[0] != ' ') state.rt.console.WriteLine("Message offset may not be correct!");
  state.bytes_read = static_cast<std::uint32_t>(wanted);
}

namespace {

// The text after its leading blank, as the reflow takes it.
std::string_view MessageText(const BlueWaveToQwkRun& state) {
  if (state.read_position < 1 || state.read_position > state.bytes_read) return {};
  return {reinterpret_cast<const char*>(state.text) + state.read_position - 1,
          state.bytes_read - state.read_position + 1};
}

}  // namespace

namespace {

// The losses of the message into the count and the report.
void NoteMessageLosses(BlueWaveToQwkRun& state) {
  if (state.message_losses.empty()) return;
  state.loss_count += static_cast<std::int64_t>(state.message_losses.size());
  if (!state.locations.output.loss_report.empty())
    AppendLossLines(state.loss_lines, static_cast<std::uint16_t>(state.conference_number),
                    GetWord(state.record.data() + fti::kMessageNumber), state.message_losses);
}

// facts: the reflow of the text as read also finds its facts.
std::size_t ReflowExtended(BlueWaveToQwkRun& state, std::uint8_t* text_out, TextFacts* facts) {
  ExtendedMessage& m = state.extended;
  if (!m.converted)
    return BuildExtendedMessageText(m.dialect, state.text, state.bytes_read, state.read_position,
                                    m.qwke_lines, text_out, facts);
  return BuildExtendedMessageText(m.dialect, reinterpret_cast<const std::uint8_t*>(m.text.data()),
                                  m.text.size(), 1, m.qwke_lines, text_out);
}

}  // namespace

void PrepareMessage(BlueWaveToQwkRun& state) {
  state.message_losses.clear();
  if (state.locations.output.extended) {
    // On the guess that the text is no UTF-8, which BuildMessageText checks.
    state.record_as_read = state.record;
    PrepareExtendedFields(state.record, false, state.locations.output.utf8, &state.extended,
                          &state.message_losses);
    return;
  }
  ClassicLosses(state.record, MessageText(state), &state.message_losses);
  NoteMessageLosses(state);
}

void BuildMessageText(BlueWaveToQwkRun& state) {
  const std::uint8_t* r = state.record.data();
  std::uint8_t* text_out = state.messages.Room() + kQwkBlockSize;
  if (state.locations.output.extended) {
    ExtendedMessage& m = state.extended;
    state.output_length = ReflowExtended(state, text_out, &m.facts);
    const std::string_view text = MessageText(state);
    if (NoteExtendedText(&m)) {
      state.record = state.record_as_read;
      state.message_losses.clear();
      PrepareExtendedFields(state.record, true, state.locations.output.utf8, &m,
                            &state.message_losses);
      ConvertExtendedText(text, &m, &state.message_losses);
      state.output_length = ReflowExtended(state, text_out, nullptr);
    } else {
      ConvertExtendedText(text, &m, &state.message_losses);
    }
    const auto header_offset = static_cast<std::uint32_t>((state.next_block - 1) * kQwkBlockSize);
    AppendExtendedSection(state.record, static_cast<std::uint16_t>(state.conference_number),
                          header_offset, &m, &state.headers, &state.message_losses);
    NoteMessageLosses(state);
    return;
  }
  state.output_length =
      BuildMessageText(state.text, state.bytes_read, state.read_position,
                       FieldText(r + fti::kSubject, fti::kSubjectWidth), text_out);
}

void FinishMessage(BlueWaveToQwkRun& state) {
  std::uint8_t* out = state.messages.Room();
  const bool extended = state.locations.output.extended;
  state.output_length =
      extended ? FinishMessageText(state.extended.dialect, out + kQwkBlockSize, state.output_length)
               : FinishMessageText(out + kQwkBlockSize, state.output_length);
  BuildQwkHeader(state.record, state.output_length, state.conference_number,
                 state.message_counter, out);
  // A private message is '*' read or not, as classic readers expect; a public one shows
  // its read state.
  if (extended && state.extended.read && out[qwk::kStatus] == ' ') out[qwk::kStatus] = '-';
  state.header = out;
  state.indexes->Add(state.next_block, GetWord(out + qwk::kConference), out + qwk::kTo);
  std::size_t message_bytes = kQwkBlockSize + state.output_length;
  state.next_block += static_cast<std::uint32_t>(message_bytes / kQwkBlockSize);
  state.messages.Wrote(message_bytes);
}

namespace {

[[noreturn]] void HeadersWriteFailure(BlueWaveToQwkRun& state) {
  EndWithLineAndPrompt(state.rt.console, ShownName(state.rt.host.NameOnDisk(state.headers_path)) +
                                             " write error! (disk full?)");
}

// HEADERS.DAT's sections go out in blocks of the same size, as MESSAGES.DAT's messages do.
void WriteHeaders(BlueWaveToQwkRun& state, bool all) {
  if (!state.headers_file.is_open() || state.headers.empty()) return;
  if (!all && state.headers.size() < kIoBlockSize) return;
  if (!state.headers_file.WriteAndEmpty(state.headers)) HeadersWriteFailure(state);
}

}  // namespace

void WriteFinishedMessages(BlueWaveToQwkRun& state) {
  EndRunOnSignal(state.rt);
  WriteHeaders(state, false);
  // A failed write call ends the run as a run-time failure, a short one (a full disk) with
  // its report.
  if (!state.messages.Flush()) MessagesWriteFailure(state);
}

void CloseConversionFiles(BlueWaveToQwkRun& state) {
  state.fti.Close();
  WriteFinishedMessages(state);
  if (!state.messages.Close()) MessagesWriteFailure(state);
  if (state.headers_file.is_open()) {
    WriteHeaders(state, true);
    if (!state.headers_file.Close()) HeadersWriteFailure(state);
  }
  state.dat.Close();
}

std::string PacketFilePath(const BlueWaveToQwkRun& state, std::string_view extension) {
  return state.locations.packet_dir + state.locations.bbs_id + std::string(extension);
}

std::string DirectoryPrefixOf(std::string_view path) {
  std::string directory = DirOf(path);
  if (directory.empty() && !(path.size() > 0 && IsPathSeparator(path[0]))) directory.assign(1, '.');
  directory += kPathSeparator;
  return directory;
}

void WriteToReaderExt(BlueWaveToQwkRun& state, const ControlFileFacts& facts) {
  ToReaderExt file{facts.alias, {}};
  for (std::size_t i = 0; i < facts.conferences.size() && i < facts.area_kinds.size(); ++i)
    file.areas.push_back({facts.conferences[i], ToReaderFlagsOf(facts.area_kinds[i])});
  WriteWholeOutput(state, state.locations.packet_dir + "TOREADER.EXT", BuildToReaderExt(file));
}

void WriteLossReport(BlueWaveToQwkRun& state) {
  if (state.locations.output.loss_report.empty()) return;
  WriteWholeOutput(state, state.locations.output.loss_report, state.loss_lines);
}

void WriteWholeOutput(BlueWaveToQwkRun& state, const std::string& path, std::string_view bytes) {
  StreamFile file(state.rt);
  if (state.outputs.Create(file, path) != kDosOk)
    EndWithLineAndPrompt(state.rt.console,
                         ShownName(state.rt.host.NameOnDisk(path)) + " create error!");
  if (!file.Write(bytes) || !file.Close())
    EndWithLineAndPrompt(state.rt.console,
                         ShownName(state.rt.host.NameOnDisk(path)) + " write error!");
}

std::string LossSummary(const BlueWaveToQwkRun& state) {
  const OutputOptions& options = state.locations.output;
  if (options.Classic()) return {};
  const std::string count = GroupedNumber(state.loss_count) + (state.loss_count == 1 ? " loss" : " losses");
  if (!options.loss_report.empty()) return "; " + count + " listed in " + options.loss_report;
  if (state.loss_count == 0) return {};
  return "; " + count + " (--loss-report FILE lists them)";
}

}  // namespace corvane
