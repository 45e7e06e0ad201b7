// What kind of packet the members of an archive make, by their names in any letter case.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane {

enum class PacketKind {
  kBlueWaveMail,     // BBSID.INF/.MIX/.FTI/.DAT -> QWK mail BBSID.QWK
  kQwkReplies,       // BBSID.MSG -> Blue Wave replies BBSID.NEW
  kBlueWaveReplies,  // BBSID.UPI and/or .UPL with texts -> QWK replies BBSID.REP
};

struct DetectedPacket {
  PacketKind kind = PacketKind::kBlueWaveMail;
  std::string bbs_id;  // upper case
};

// nullopt with *why set (what was found, and why it is no packet we convert).
std::optional<DetectedPacket> DetectPacketKind(const std::vector<std::string>& names,
                                               std::string* why);

// "a Blue Wave mail packet", ...
std::string DescribePacketKind(PacketKind kind);
// ".QWK", ".NEW", ".REP".
std::string OutputExtension(PacketKind kind);

}  // namespace corvane
