#include "bw2qwk/convert_blue_wave_to_qwk.h"

#include "bw2qwk/bw_qwk_state.h"
#include "bw2qwk/index_file.h"
#include "bw2qwk/write_control_file.h"
#include "support/dos_files.h"
#include "support/text.h"

namespace corvane {

void ConvertBlueWaveToQwk(Runtime& rt, const Locations& locations) {
  BwQwkState state(rt, locations);
  ClaimDirectoryOrEnd(rt, locations.packet_dir, &state.lock);
  OpenConversionFiles(state);
  rt.console.WriteAt(7, 4, " Conf  Msg#    Message To                Subject");
  ConvertAllAreas(state);
  CloseConversionFiles(state);
  // The inputs go only once the whole QWK packet is written, flushed file by file and in
  // place: a failure or an interruption before that leaves every one of them, and every
  // earlier QWK file, as it was.
  WriteControlFile(rt, PacketFilePath(state, ".INF"), state.message_counter, &state.outputs);
  if (state.outputs.Sync() != kDosOk || state.outputs.PutInPlace() != kDosOk) {
    const std::string& failed = state.outputs.failed_name();
    if (failed == state.messages_path || failed.size() < 8) MessagesWriteFailure(state);
    if (failed.ends_with("CONTROL.DAT")) ReportFailure(rt, "CONTROL.DAT write error!");
    IndexFailure(rt, failed + " write error!");
  }
  DeletePacketInputs(state);
  rt.summary = "BW-QWK: " + GroupedNumber(state.message_counter) + " messages in " +
               GroupedNumber(static_cast<std::int64_t>(state.conferences.size())) +
               " conferences -> " + DiskName(rt, locations.packet_dir) + " (MESSAGES.DAT " +
               GroupedNumber(dos_filesize(rt, state.messages_path)) + " bytes)";
}

}  // namespace corvane
