// The state of one BW-QWK run and the steps of its driver. One instance per run: the
// driver owns the files and the two buffers, the message builder reads and updates them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "formats/blue_wave_mail.h"
#include "formats/qwk_message.h"
#include "support/memory_blocks.h"
#include "support/runtime.h"
#include "support/stream_file.h"

namespace corvane {

// The text buffer size is also the truncation limit that the warning names.
inline constexpr std::uint32_t kTextBufferSize = 64496;
// The output buffer starts at this size and grows when a text could outgrow it.
inline constexpr std::uint32_t kOutputBufferSize = 65520;
// Run-time failure number of a record read past the end of a packet file.
inline constexpr int kRuntimeDiskReadError = 100;

struct BwQwkState {
  BwQwkState(Runtime& runtime, const Locations& where)
      : rt(runtime), locations(where), fti(runtime), dat(runtime), messages(runtime) {}

  Runtime& rt;
  const Locations& locations;
  StreamFile fti;       // 186-byte records
  StreamFile dat;       // the message texts
  StreamFile messages;  // MESSAGES.DAT, written as runs of bytes
  std::string fti_path;
  std::string messages_path;

  MemoryBlock text_buffer;
  std::uint32_t bytes_read = 0;
  std::uint32_t read_position = 1;  // 1-based; position 1 is the leading blank

  MemoryBlock output_buffer;
  std::size_t output_length = 0;

  FtiRecord record{};
  std::int32_t conference_number = 0;
  std::int32_t message_counter = 0;
  std::set<std::int32_t> conferences;  // that got messages, for the run's summary
  // The header of the message built last, for the listing line.
  QwkHeader header = QwkHeader::Blank();
};

// PacketDir + BBS_ID + extension.
std::string PacketFilePath(const BwQwkState& state, std::string_view extension);
// The directory of a path with its separator ("./" when it has none), for the files that
// go beside it.
std::string DirectoryPrefixOf(std::string_view path);

void OpenConversionFiles(BwQwkState& state);
void ConvertAllAreas(BwQwkState& state);
void ReadMessageText(BwQwkState& state, std::uint32_t text_offset, std::int32_t text_length);
void BuildMessageText(BwQwkState& state);
void FinishMessage(BwQwkState& state);
// Closes the files; MESSAGES.DAT is flushed to disk first. Releases both buffers.
void CloseConversionFiles(BwQwkState& state);
void DeletePacketInputs(BwQwkState& state);

// A checked failure: its line, then the key prompt and exit code 1.
[[noreturn]] void ReportFailure(Runtime& rt, std::string_view line);
// A short write to MESSAGES.DAT: the line naming it, then the key prompt and exit code 1.
[[noreturn]] void MessagesWriteFailure(BwQwkState& state);

}  // namespace corvane
