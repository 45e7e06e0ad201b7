// What kind of packet the members of an archive make, by their names in any letter case;
// the kinds are those of the mode table's rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "modes/mode_table.h"

namespace corvane {

struct DetectedPacket {
  PacketKind kind = PacketKind::kBlueWaveMail;
  std::string bbs_id;  // upper case
};

// nullopt with *why set (what was found, and why it is no packet we convert).
std::optional<DetectedPacket> DetectPacketKind(const std::vector<std::string>& names,
                                               std::string* why);

// The mode that converts packets of the kind.
const Mode& ModeForPacket(PacketKind kind);
// "a Blue Wave mail packet", ...
std::string DescribePacketKind(PacketKind kind);
// ".QWK", ".NEW", ".REP".
std::string OutputExtension(PacketKind kind);

}  // namespace corvane
