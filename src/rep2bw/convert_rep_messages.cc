#include <algorithm>
#include <cstdint>
#include <string>

#include "rep2bw/rep_to_blue_wave_run.h"
#include "support/console.h"
#include "support/program_end.h"
#include "support/text.h"

namespace corvane {

void ReadRepMessageText(RepToBlueWaveRun& conversion) {
  std::int32_t text_blocks = conversion.header_area.Blocks() - 1;
  // Texts beyond the 511 blocks of a 64 KB buffer are read whole too.
  if (text_blocks < 1 || text_blocks > static_cast<std::int32_t>(kMaxReplyTextBlocks)) {
    FailRepToBlueWave(conversion, "Invalid message block size! " + NumberToText(text_blocks));
  }
  std::size_t length = static_cast<std::size_t>(text_blocks) * kQwkBlockSize;
  // Room for a CR LF in place of every QWK line end.
  dos_getmem(conversion.rt, conversion.text, 2 * length);
  std::uint8_t* text = conversion.text.data();
  if (conversion.packet.Read(text, length) < length)
    FailRepToBlueWave(conversion, "Message size mismatch!");

  // Reply text files are plain text: each QWK line end becomes CR LF, widened from the back.
  std::size_t line_ends = static_cast<std::size_t>(std::count(text, text + length, kQwkLineEnd));
  conversion.text_length = length + line_ends;
  std::size_t to = conversion.text_length;
  for (std::size_t from = length; to > from && from-- > 0;) {
    if (text[from] == kQwkLineEnd) {
      text[--to] = '\n';
      text[--to] = '\r';
    } else {
      text[--to] = text[from];
    }
  }
}

void WriteBlueWaveReply(RepToBlueWaveRun& conversion) {
  Runtime& rt = conversion.rt;
  const QwkHeader& header = conversion.header_area;
  std::uint16_t conference = ReplyConference(header);
  ++conversion.result.items;
  conversion.result.conferences.insert(conference);
  std::string name;
  File text_file;
  const int created = conversion.names.CreateNextReplyFile(conference, conversion.outputs, &name,
                                                           &text_file);
  if (created == kDosFileExists) {
    FailRepToBlueWave(conversion, "All reply file names " + NumberToText(conference) +
                                      ".001 to " + NumberToText(conference) + ".999 are taken!");
  }
  if (created != kDosOk) RuntimeFailure(created);
  // Doors route a reply by the echo tag of its area.
  std::string area = EchoTagOf(conversion.areas, conference).value_or(NumberToText(conference));
  ReplyRecords records = BuildReplyRecords(rt.host, header, name, area);
  if (!conversion.upi.Write(records.upi.bytes.data(), records.upi.bytes.size()))
    FailRepToBlueWave(conversion, "BlueWave message .UPI header write error!");
  if (!conversion.upl.Write(records.upl.bytes.data(), records.upl.bytes.size()))
    FailRepToBlueWave(conversion, "BlueWave message .UPL header write error!");

  // The whole text is in memory: one write, and its flush starts at once on the host's
  // threads while the next replies are written.
  std::size_t written = 0;
  if (int error = text_file.Write(conversion.text.data(), conversion.text_length, &written);
      error != kDosOk)
    RuntimeFailure(error);
  if (int error = text_file.Close(); error != kDosOk) RuntimeFailure(error);
  // A full disk takes only part of the text.
  if (written < conversion.text_length)
    FailRepToBlueWave(conversion, "BlueWave message text write error! " + name);
  conversion.outputs.StartFlush(conversion.locations.reply_dir + name);
  dos_freemem(conversion.text);
}

void ConvertRepMessages(RepToBlueWaveRun& conversion) {
  // A packet without messages after block 1 (or an empty one) ends the loop at once and
  // leaves .UPI and .UPL with their headers only.
  for (;;) {
    std::size_t got = conversion.packet.Read(conversion.header_area.bytes.data(), kQwkBlockSize);
    if (got == 0) return;
    if (got < kQwkBlockSize) FailRepToBlueWave(conversion, "Error reading reply file message header!");
    ReadRepMessageText(conversion);
    WriteBlueWaveReply(conversion);
  }
}

}  // namespace corvane
