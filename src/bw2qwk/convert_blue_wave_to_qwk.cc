#include "bw2qwk/convert_blue_wave_to_qwk.h"

#include "bw2qwk/bw_qwk_state.h"
#include "bw2qwk/write_control_file.h"
#include "support/dos_files.h"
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
  WriteControlFile(rt, PacketFilePath(state, ".INF"), state.message_counter);
  if (rt.host.SyncFileSystemOf(state.messages_path) != kDosOk) MessagesWriteFailure(state);
  DeletePacketInputs(state);
  rt.summary = "BW-QWK: " + GroupedNumber(state.message_counter) + " messages in " +
               GroupedNumber(static_cast<std::int64_t>(state.conferences.size())) +
               " conferences -> " + DiskName(rt, locations.packet_dir) + " (MESSAGES.DAT " +
               GroupedNumber(dos_filesize(rt, state.messages_path)) + " bytes)";
}

}  // namespace corvane
