#include "bw2qwk/convert_blue_wave_to_qwk.h"

#include "bw2qwk/build_indexes.h"
#include "bw2qwk/bw_qwk_state.h"
#include "bw2qwk/write_control_file.h"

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

}  // namespace corvane
