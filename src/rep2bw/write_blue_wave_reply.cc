/*
 * Turns the current message into a record in .UPI, a record in .UPL and a text file of its own. It
 * relies on ReadRepMessageText having filled text and text_length for the header now in
 * header_area, and it releases that buffer at the end, so the two run in turn for each message.
 */
#include <optional>
#include <string>

#include "rep2bw/rep_to_blue_wave_run.h"
#include "support/program_end.h"
#include "support/text.h"

namespace corvane {

void WriteBlueWaveReply(RepToBlueWaveRun& conversion) {
  Runtime& rt = conversion.rt;
  const QwkHeader& header = conversion.header_area;
  std::uint16_t conference = ReplyConference(header);
  std::optional<std::string> name = conversion.names.NextReplyFileName(conference);
  if (!name) {
    FailRepToBlueWave(conversion, "All reply file names " + NumberToText(conference) +
                                      ".001 to " + NumberToText(conference) + ".999 are taken!");
  }
  // Doors route a reply by the echo tag of its area.
  std::string area = EchoTagOf(conversion.areas, conference).value_or(NumberToText(conference));
  // An area without an echo tag goes in under its number, so conference 12 becomes "12".
  ReplyRecords records = BuildReplyRecords(rt.host, header, *name, area);
  if (!conversion.upi.Write(records.upi.bytes.data(), records.upi.bytes.size()))
    FailRepToBlueWave(conversion, "BlueWave message .UPI header write error!");
  if (!conversion.upl.Write(records.upl.bytes.data(), records.upl.bytes.size()))
    FailRepToBlueWave(conversion, "BlueWave message .UPL header write error!");

  StreamFile text_file(rt);
  if (int error = conversion.outputs.Create(text_file, conversion.locations.reply_dir + *name);
      error != kDosOk)
    RuntimeFailure(error);
  // text_length counts, not the buffer's size: 1280 bytes with 20 line ends sit in a 2560-byte
  // buffer and 1300 are written.
  if (!text_file.Write(conversion.text.data(), conversion.text_length) ||
      !text_file.Close()) {
    FailRepToBlueWave(conversion, "BlueWave message text write error! " + *name);
  }
  dos_freemem(conversion.text);
}

}  // namespace corvane
