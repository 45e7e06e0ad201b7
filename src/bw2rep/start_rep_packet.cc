/*
 * Starts the reply packet and ends the run when a step fails. StartRepPacket must come before any
 * reply is converted, because AppendRepMessage appends to the packet and reads into the buffer set
 * up here.
 */
#include <optional>

#include "bw2rep/blue_wave_to_rep_run.h"
#include "support/dos_files.h"
#include "support/program_end.h"

namespace corvane {
namespace {
constexpr std::size_t kTextBufferSize = 65520;
}  // namespace

void FailBlueWaveToRep(BlueWaveToRepRun& rep, std::string_view message) {
  EndWithLineAndPrompt(rep.rt.console, message);
}

void StartRepPacket(BlueWaveToRepRun& rep) {
  std::optional<EntryInfo> earlier = rep.rt.host.FindEntry(rep.PacketPath());
  // A directory or link at that name does not count. RunBlueWaveToRep uses this when no reply was
  // found, to choose between dropping the new packet and putting it in place.
  rep.earlier_packet = earlier && earlier->is_regular && !earlier->is_link;
  if (int error = rep.outputs.Create(rep.packet, rep.PacketPath()); error != kDosOk) {
    ReportRefusal(rep.rt, rep.PacketPath(), error);
    FailBlueWaveToRep(rep, "Unable to open file: " + DiskName(rep.rt, rep.PacketPath()));
  }
  QwkBlock block = ReplyPacketBlock(rep.locations.bbs_id);
  if (!rep.packet.Write(block.data(), block.size()) || !rep.packet.Flush())
    FailBlueWaveToRep(rep, "Unable to write to file: " + DiskName(rep.rt, rep.PacketPath()));
  dos_getmem(rep.rt, rep.text, kTextBufferSize);
}

}  // namespace corvane
