#include "bw2qwk/convert_blue_wave_to_qwk.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "bw2qwk/bw_qwk_state.h"
#include "bw2qwk/control_file.h"
#include "bw2qwk/indexes.h"
#include "bw2qwk/message_text.h"
#include "bw2qwk/qwk_header.h"
#include "formats/area_number.h"
#include "support/dos_files.h"
#include "support/memory_blocks.h"
#include "support/program_end.h"
#include "support/text.h"

namespace corvane {

void ConvertBlueWaveToQwk(Runtime& rt, const Locations& locations) {
  BwQwkState state(rt, locations);
  OpenConversionFiles(state);
  rt.console.WriteAt(7, 4, " Conf  Msg#    Message To                Subject");
  ConvertAllAreas(state);
  CloseConversionFiles(state);
  // The inputs go only once the whole QWK packet is written and on disk: a failure or
  // an interruption before that leaves every one of them in place. One flush of the file
  // system makes MESSAGES.DAT, CONTROL.DAT, the index files and their names durable.
  ControlFileFacts facts =
      WriteControlFile(rt, PacketFilePath(state, ".INF"), state.message_counter);
  BuildIndexes(rt, state.messages_path, facts.names.alias_text, facts.names.login_text,
               facts.conferences);
  if (rt.host.SyncFileSystemOf(state.messages_path) != kDosOk) MessagesWriteFailure(state);
  DeletePacketInputs(state);
}

void OpenConversionFiles(BwQwkState& state) {
  // A packet named MESSAGES or CONTROL keeps its texts in a file that the QWK packet
  // writes over (and, for CONTROL.DAT, then deletes as a consumed input).
  std::string name = state.locations.bbs_id;
  UpperCase(name);
  if (name == "MESSAGES" || name == "CONTROL")
    ReportFailure(state.rt, state.locations.bbs_id + ".DAT is also a QWK packet file!");

  state.fti_path = PacketFilePath(state, ".FTI");
  if (state.fti.Open(state.fti_path) != kDosOk)
    ReportFailure(state.rt, state.fti_path + " open error!");

  dos_getmem(state.rt, state.text_buffer, kTextBufferSize);
  dos_getmem(state.rt, state.output_buffer, kOutputBufferSize);

  state.messages_path = state.locations.packet_dir + "MESSAGES.DAT";
  if (state.messages.Create(state.messages_path) != kDosOk)
    ReportFailure(state.rt, "MESSAGES.DAT create error!");
  QwkBlock block = MessagesPacketBlock();
  if (!state.messages.Write(block.data(), block.size())) MessagesWriteFailure(state);

  if (state.dat.Open(PacketFilePath(state, ".DAT")) != kDosOk)
    ReportFailure(state.rt, state.locations.bbs_id + ".DAT open error!");
  state.message_counter = 0;
}

void MessagesWriteFailure(BwQwkState& state) {
  ReportFailure(state.rt, state.messages_path + " write error! (disk full?)");
}

namespace {

// Reads one whole record; the end of the file gives false, a partial record ends the
// run as a failed read.
bool ReadRecord(StreamFile& file, std::uint8_t* record, std::size_t size) {
  std::size_t got = file.Read(record, size);
  if (got == 0 && size > 0) return false;
  if (got < size) RuntimeFailure(kRuntimeDiskReadError);
  return true;
}

// "conf  number to subject", conference right-aligned in five columns; the line break
// comes first and the line stays open.
void WriteListingLine(BwQwkState& state) {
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
  const auto* h = reinterpret_cast<const char*>(state.header.bytes.data());
  p = std::copy_n(h + qwk::kNumber, qwk::kNumberWidth, p);
  *p++ = ' ';
  p = std::copy_n(h + qwk::kTo, qwk::kNameWidth, p);
  *p++ = ' ';
  p = std::copy_n(h + qwk::kSubject, qwk::kNameWidth, p);
  state.rt.console.Write(std::string_view(line, p - line));
}

void ConvertArea(BwQwkState& state, const MixRecord& area) {
  const std::uint8_t* m = area.data();
  std::uint16_t message_count = GetWord(m + mix::kMessageCount);
  state.conference_number = ConferenceOfAreaNumber(m + mix::kAreaNumber);
  std::uint32_t first_record = GetLong(m + mix::kHeaderOffset) / fti::kRecordSize;
  state.fti.Seek(static_cast<std::int64_t>(first_record) * fti::kRecordSize);
  for (std::uint32_t i = 0; i < message_count; ++i) {
    if (!ReadRecord(state.fti, state.record.data(), fti::kRecordSize))
      RuntimeFailure(kRuntimeDiskReadError);
    ++state.message_counter;
    const std::uint8_t* r = state.record.data();
    ReadMessageText(state, GetLong(r + fti::kTextOffset),
                    static_cast<std::int32_t>(GetLong(r + fti::kTextLength)));
    BuildMessageText(state);
    FinishMessage(state);
    WriteListingLine(state);
  }
}

}  // namespace

void ConvertAllAreas(BwQwkState& state) {
  StreamFile mix_file(state.rt);
  if (mix_file.Open(PacketFilePath(state, ".MIX")) != kDosOk)
    ReportFailure(state.rt, state.locations.bbs_id + ".MIX open error!");
  MixRecord area;
  while (ReadRecord(mix_file, area.data(), area.size())) {
    if (GetWord(area.data() + mix::kMessageCount) == 0) continue;
    ConvertArea(state, area);
  }
  state.rt.console.Write("\r\n\r\n");
  mix_file.Close();
}

// Each text is read from its own offset: texts that are not in .FTI order, or lengths
// that leave out the leading blank, then still give every message its own text. In a
// well-formed packet the texts follow one another, the position is already right, and the
// .DAT is read in one sequential pass.
void ReadMessageText(BwQwkState& state, std::uint32_t text_offset, std::int32_t text_length) {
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
  if (state.dat.Position() != text_offset) state.dat.Seek(text_offset);
  std::size_t wanted = static_cast<std::size_t>(length);
  if (state.dat.Read(state.text_buffer.data(), wanted) < wanted)
    ReportFailure(state.rt, "BlueWave .DAT Read Error!");
  // The first byte is passed over in any case; a text that does not start with the
  // blank is converted as read.
  if (state.text_buffer.data()[0] != ' ')
    state.rt.console.WriteLine("Message offset may not be correct!");
  state.bytes_read = static_cast<std::uint32_t>(wanted);
}

void BuildMessageText(BwQwkState& state) {
  // Reflowing can add a terminator per line and the long-subject line; the buffer grows
  // (once, to what the largest text can need) rather than overflow.
  if (state.output_buffer.size() < ReflowBound(state.bytes_read))
    dos_getmem(state.rt, state.output_buffer, ReflowBound(kTextBufferSize));
  const std::uint8_t* r = state.record.data();
  state.output_length = BuildMessageText(
      state.text_buffer.data(), state.bytes_read, state.read_position,
      FieldText(r + fti::kSubject, fti::kSubjectWidth), state.output_buffer.data());
}

void FinishMessage(BwQwkState& state) {
  state.output_length = FinishMessageText(state.output_buffer.data(), state.output_length);
  state.header = BuildQwkHeader(state.record, state.output_length, state.conference_number,
                                state.message_counter);
  if (!state.messages.Write(state.header.bytes.data(), state.header.bytes.size()) ||
      !state.messages.Write(state.output_buffer.data(), state.output_length))
    MessagesWriteFailure(state);
}

void CloseConversionFiles(BwQwkState& state) {
  state.fti.Close();
  if (!state.messages.Close()) MessagesWriteFailure(state);
  state.dat.Close();
  dos_freemem(state.text_buffer);
  dos_freemem(state.output_buffer);
}

void DeletePacketInputs(BwQwkState& state) {
  dos_unlink(state.rt, state.fti_path);
  dos_unlink(state.rt, PacketFilePath(state, ".MIX"));
  dos_unlink(state.rt, PacketFilePath(state, ".DAT"));
  dos_unlink(state.rt, PacketFilePath(state, ".XTI"));
}

std::string PacketFilePath(const BwQwkState& state, std::string_view extension) {
  return state.locations.packet_dir + state.locations.bbs_id + std::string(extension);
}

std::string DirectoryPrefixOf(std::string_view path) {
  std::string directory = DirOf(path);
  if (directory.empty() && !(path.size() > 0 && IsPathSeparator(path[0]))) directory.assign(1, '.');
  directory += kPathSeparator;
  return directory;
}

void ReportFailure(Runtime& rt, std::string_view line) {
  rt.console.WriteLine(line);
  ExitWithPrompt(rt.console, kExitFailure);
}

}  // namespace corvane
