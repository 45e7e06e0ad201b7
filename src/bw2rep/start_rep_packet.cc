#include "bw2rep/rep_packet.h"
#include "support/program_end.h"

namespace corvane {
namespace {
constexpr std::size_t kTextBufferSize = 65520;
}  // namespace

void FailBlueWaveToRep(RepPacket& rep, std::string_view message) {
  rep.rt.console.WriteLine(message);
  ExitWithPrompt(rep.rt.console, kExitFailure);
}

void StartRepPacket(RepPacket& rep) {
  if (rep.packet.Create(rep.PacketPath()) != kDosOk)
    FailBlueWaveToRep(rep, "Unable to open file: " + rep.PacketPath());
  QwkBlock block = ReplyPacketBlock(rep.locations.bbs_id);
  if (!rep.packet.Write(block.data(), block.size()) || !rep.packet.Flush())
    FailBlueWaveToRep(rep, "Unable to write to file: " + rep.PacketPath());
  dos_getmem(rep.rt, rep.text, kTextBufferSize);
}

}  // namespace corvane
