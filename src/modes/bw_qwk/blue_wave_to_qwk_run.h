// The state of one BW-QWK run and the steps of its driver. One instance per run: the
// driver owns the files, the two buffers and the index builder; a message is reflowed
// from the read window straight into the output buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "modes/bw_qwk/control_file.h"
#include "modes/bw_qwk/extended_message.h"
#include "modes/bw_qwk/indexes.h"
#include "modes/bw_qwk/message_text.h"
#include "formats/blue_wave_mail.h"
#include "formats/inf_file.h"
#include "formats/qwk_message.h"
#include "host/file.h"
#include "run/memory_blocks.h"
#include "files/output_set.h"
#include "run/runtime.h"
#include "files/stream_file.h"

namespace corvane {

// The longest text converted; longer ones are cut, and the warning names this size.
inline constexpr std::uint32_t kTextBufferSize = 64496;
// The .DAT is read, and MESSAGES.DAT written, in blocks of this size.
inline constexpr std::size_t kIoBlockSize = std::size_t{1} << 20;
// What QWKE lines can take beyond the long-subject line that ReflowBound allows for: three
// fields of code page 437 written as UTF-8.
inline constexpr std::size_t kQwkeLinesRoom = 512;
// Room for a whole block of finished messages plus the largest message there can be.
inline constexpr std::size_t kOutputBufferSize =
    kIoBlockSize + kQwkBlockSize + ReflowBound(kTextBufferSize) + kQwkeLinesRoom;
// The .FTI is read in blocks of this size.
inline constexpr std::size_t kFtiBlockSize = std::size_t{256} << 10;
// Run-time failure number of a record read past the end of a packet file.
inline constexpr int kRuntimeDiskReadError = 100;

struct BlueWaveToQwkRun {
  BlueWaveToQwkRun(Runtime& runtime, const Locations& where)
      : rt(runtime), locations(where), outputs(runtime), fti(runtime), dat(runtime),
        messages(runtime), headers_file(runtime) {}

  Runtime& rt;
  const Locations& locations;
  File lock;          // PacketDir's, for the whole run
  OutputSet outputs;  // MESSAGES.DAT, CONTROL.DAT and the index files, put in place together
  StreamFile fti;    // records of lengths.fti bytes, read ahead
  // The message texts, read ahead in blocks of kIoBlockSize; a text is converted where it
  // lies in the window, which keeps what a text has of the block before (kTextBufferSize
  // bytes at most) in front of the next one.
  StreamFile dat;
  std::string fti_path;
  std::string messages_path;

  const std::uint8_t* text = nullptr;  // the current message's text in the .DAT's window
  std::uint32_t bytes_read = 0;
  std::uint32_t read_position = 1;  // 1-based; position 1 is the leading blank

  // MESSAGES.DAT, written behind in blocks of kIoBlockSize: each message is built in
  // place after the finished ones.
  StreamFile messages;
  std::size_t output_length = 0;  // text bytes of the message being built

  // The record lengths the .INF declares; the bytes of a record after the fields read go
  // into the tails.
  RecordLengths lengths;
  std::vector<std::uint8_t> fti_tail;
  FtiRecord record{};
  std::int32_t conference_number = 0;
  std::int32_t message_counter = 0;
  std::set<std::int32_t> conferences;  // that got messages, for the run's summary
  std::uint32_t next_block = 2;  // the block of the next header, the packet block being 1
  // The header of the message built last, in the output buffer, for the listing line.
  const std::uint8_t* header = nullptr;
  std::optional<IndexBuilder> indexes;

  // The extended output and the loss report, as locations.output asks. HEADERS.DAT is
  // written behind as MESSAGES.DAT is, its sections collected in headers first.
  ExtendedMessage extended;
  FtiRecord record_as_read{};  // the record before the extended output rewrote its fields
  StreamFile headers_file;
  std::string headers_path;
  std::string headers;  // not yet written
  std::vector<Loss> message_losses;
  std::string loss_lines;
  std::int64_t loss_count = 0;
};

// PacketDir + BBS_ID + extension.
std::string PacketFilePath(const BlueWaveToQwkRun& state, std::string_view extension);
// The directory of a path with its separator ("./" when it has none), for the files that
// go beside it.
std::string DirectoryPrefixOf(std::string_view path);

void OpenConversionFiles(BlueWaveToQwkRun& state);
void ConvertAllAreas(BlueWaveToQwkRun& state);
void ReadMessageText(BlueWaveToQwkRun& state, std::uint32_t text_offset, std::int32_t text_length);
// The extended output's fields, lines and HEADERS.DAT section of the message read, and what
// it loses; nothing in the classic output without a loss report.
void PrepareMessage(BlueWaveToQwkRun& state);
// Builds the message in place after the finished ones, hands it to the index builder and
// writes the output buffer when it is full.
void BuildMessageText(BlueWaveToQwkRun& state);
void FinishMessage(BlueWaveToQwkRun& state);
// Hands the finished messages to the block writes, after the block before is written.
void WriteFinishedMessages(BlueWaveToQwkRun& state);
// Writes what is left of MESSAGES.DAT and closes the files. Releases the buffers.
void CloseConversionFiles(BlueWaveToQwkRun& state);
// TOREADER.EXT from the .INF's alias and areas, in the output set.
void WriteToReaderExt(BlueWaveToQwkRun& state, const ControlFileFacts& facts);
// The loss report, when the options name one, in the output set.
void WriteLossReport(BlueWaveToQwkRun& state);
// A file of the output set written whole; a failure ends the run with its line.
void WriteWholeOutput(BlueWaveToQwkRun& state, const std::string& path, std::string_view bytes);
// What the closing summary adds about losses: nothing in the classic output.
std::string LossSummary(const BlueWaveToQwkRun& state);
// A short write to MESSAGES.DAT: the line naming it, then the key prompt and exit code 1.
[[noreturn]] void MessagesWriteFailure(BlueWaveToQwkRun& state);

}  // namespace corvane
