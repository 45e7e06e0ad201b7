// What the steps of one BW-REP run share: the reply packet being written, the text buffer,
// the header of the reply being built, and the reply files to delete once the packet is
// safely on the disk.
#pragma once

#include <cstdint>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "formats/ftn_kludges.h"
#include "formats/qwk_message.h"
#include "formats/reply_files.h"
#include "run/memory_blocks.h"
#include "run/mode_result.h"
#include "files/output_set.h"
#include "run/runtime.h"
#include "files/stream_file.h"

namespace corvane {

struct BlueWaveToRepRun : ReplySetFiles {
  BlueWaveToRepRun(Runtime& runtime, const Locations& where)
      : ReplySetFiles(where), rt(runtime), outputs(runtime), packet(runtime) {}

  Runtime& rt;
  File lock;            // ReplyDir's, for the whole run
  OutputSet outputs;    // the new packet, put in place only once it is complete
  StreamFile packet;
  bool earlier_packet = false;  // a BBS_ID.MSG was there before the run
  MemoryBlock text;  // grows for texts beyond its first 65,520 bytes
  QwkHeader header = QwkHeader::Blank();
  std::vector<std::string> consumed_texts;  // paths of the converted reply text files
  std::unordered_set<std::string> consumed_ids;  // which files they are
  ModeResult result;  // the replies converted so far
  // The program, its configuration and the .INF copy, by FileIdentity: a reply text that
  // turns out to be one of them under another name is refused too.
  std::unordered_set<std::string> own_ids;
  std::vector<std::string> own_names;  // their last components, letters folded
  // The extended output: QWKE lines for the reply being built, put before its text.
  std::string qwke_lines;
};

// How the line ends of a reply text become QWK line ends (0xE3).
enum class ReplyLineEnds {
  kCarriageReturn,  // .UPI replies: CR and CR LF end a line, a lone LF stays
  kAny,             // .UPL replies: CR LF, a lone CR and a lone LF each end a line
};

// Notes which files own_ids holds.
void NoteOwnFiles(BlueWaveToRepRun& rep);
// Creates the new packet (a temporary until the run is complete) with block 1 and takes the
// text buffer.
void StartRepPacket(BlueWaveToRepRun& rep);
// Converts the replies the .UPI lists; returns their number (0: nothing to do).
std::int32_t ConvertUpiRecords(BlueWaveToRepRun& rep);
// Converts the active replies of a .UPL written without a .UPI; returns their number.
std::int32_t ConvertUplRecords(BlueWaveToRepRun& rep);
// Completes the header of the reply (its from, to, subject, date and time are set), reads
// the reply text file, and appends header and text to the packet.
void AppendRepMessage(BlueWaveToRepRun& rep, std::string_view file_name, std::uint16_t conference,
                      bool is_private, ReplyLineEnds line_ends);
// Writes the date (MM-DD-YY) and time (HH:MM) fields.
void PutQwkDateTime(QwkHeader& header, int year, int month, int day, int hour, int minute);
// The reply's local date and time from its Unix time. A time that cannot be converted (a
// negative one) gives the date and time of the conversion.
void PutReplyDateTime(BlueWaveToRepRun& rep, std::int32_t unix_time);
// The extended output's QWKE lines for the reply's whole recipient and subject (boards read
// no From line of a reply); a netmail destination of a .UPL goes after the recipient's
// name, as boards take it. Nothing in the classic output.
void PutReplyQwkeLines(BlueWaveToRepRun& rep, std::span<const std::uint8_t> to,
                       std::span<const std::uint8_t> subject,
                       std::optional<NetAddress> destination = std::nullopt);
// Fills to, from and subject from the NUL-terminated reply record fields.
void PutReplyNames(QwkHeader& header, std::span<const std::uint8_t> from,
                   std::span<const std::uint8_t> to, std::span<const std::uint8_t> subject);

}  // namespace corvane
