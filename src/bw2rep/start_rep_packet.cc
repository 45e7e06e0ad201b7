#include <optional>

#include "bw2rep/rep_packet.h"
#include "support/dos_files.h"
#include "support/program_end.h"

namespace corvane {
namespace {
constexpr std::size_t kTextBufferSize = 65520;
}  // namespace

void FailBlueWaveToRep(RepPacket& rep, std::string_view message) {
  EndWithLineAndPrompt(rep.rt.console, message);
}

void CreateRepPacket(RepPacket& rep) {
  if (rep.packet.Create(rep.PacketPath()) != kDosOk)
    FailBlueWaveToRep(rep, "Unable to open file: " + DiskName(rep.rt, rep.PacketPath()));
  QwkBlock block = ReplyPacketBlock(rep.locations.bbs_id);
  if (!rep.packet.Write(block.data(), block.size()) || !rep.packet.Flush())
    FailBlueWaveToRep(rep, "Unable to write to file: " + DiskName(rep.rt, rep.PacketPath()));
}

void StartRepPacket(RepPacket& rep) {
  // A packet of an earlier run is replaced only by one that carries replies, so a second
  // run with nothing to convert leaves the first one's packet whole.
  if (!dos_exists(rep.rt, rep.PacketPath())) CreateRepPacket(rep);
  // A record naming the packet would have it read as a reply and then deleted with them.
  if (std::optional<EntryInfo> packet = rep.rt.host.FindEntry(rep.PacketPath()))
    rep.consumed_ids.insert(FileIdentity(*packet, rep.PacketPath()));
  dos_getmem(rep.rt, rep.text, kTextBufferSize);
}

}  // namespace corvane
