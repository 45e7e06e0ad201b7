/*
 * Closes the conversion's files and releases its buffers, and separately deletes the packet's
 * input files.
 */
#include "bw2qwk/bw_qwk_state.h"
#include "support/dos_files.h"

namespace corvane {

void CloseConversionFiles(BwQwkState& state) {
  state.fti.Close();
  // A false result here counts as a failed write of the messages.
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

}  // namespace corvane
