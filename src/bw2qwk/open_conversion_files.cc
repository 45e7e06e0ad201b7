#include "bw2qwk/bw_qwk_state.h"
#include "support/dos_files.h"
#include "support/text.h"

namespace corvane {

void OpenConversionFiles(BwQwkState& state) {
  // A packet named MESSAGES or CONTROL keeps its texts in a file that the QWK packet
  // writes over (and, for CONTROL.DAT, then deletes as a consumed input).
  std::string name = state.locations.bbs_id;
  UpperCase(name);
  if (name == "MESSAGES" || name == "CONTROL")
    ReportFailure(state.rt, state.locations.bbs_id + ".DAT is also a QWK packet file!");

  state.fti_path = PacketFilePath(state, ".FTI");
  if (state.fti.OpenForReading(state.fti_path) != kDosOk)
    ReportFailure(state.rt, DiskName(state.rt, state.fti_path) + " open error!");

  dos_getmem(state.rt, state.text_buffer, kTextBufferSize);
  dos_getmem(state.rt, state.output_buffer, kOutputBufferSize);

  state.messages_path = state.locations.packet_dir + "MESSAGES.DAT";
  if (state.messages.Create(state.messages_path) != kDosOk)
    ReportFailure(state.rt, "MESSAGES.DAT create error!");
  QwkBlock block = MessagesPacketBlock();
  if (!state.messages.Write(block.data(), block.size())) MessagesWriteFailure(state);

  if (state.dat.OpenForReading(PacketFilePath(state, ".DAT")) != kDosOk)
    ReportFailure(state.rt,
                  DiskEntryName(state.rt, PacketFilePath(state, ".DAT")) + " open error!");
  state.message_counter = 0;
}

void MessagesWriteFailure(BwQwkState& state) {
  ReportFailure(state.rt,
                DiskName(state.rt, state.messages_path) + " write error! (disk full?)");
}

}  // namespace corvane
