// A Blue Wave mail packet (BBS_ID.INF, .MIX, .FTI, .DAT) written message by message, so a
// packet of any size needs memory only for one message and the list of areas.
#pragma once

#include <cstdint>
#include <string>

#include "packetgen/text_maker.h"

namespace corvane::packetgen {

struct BlueWaveOptions {
  std::uint64_t seed = 1;
  // Stop once the .FTI and .DAT together hold this many bytes (0: no size limit).
  std::uint64_t size = 0;
  // Stop after this many messages (0: no count limit). With neither limit set, 100 messages.
  std::uint64_t messages = 0;
  int conferences = 20;
  MessageSize message_size = MessageSize::kTypical;
  std::string bbs_id = "BENCH";
  std::string dir = ".";
};

struct PacketSummary {
  int areas = 0;
  std::uint64_t messages = 0;
  std::uint64_t personal = 0;  // messages to the user's login name or alias
  std::uint64_t dat_bytes = 0;
  std::uint64_t fti_bytes = 0;
};

PacketSummary WriteBlueWavePacket(const BlueWaveOptions& options);

// dir + "/" + name, dir "" standing for the current directory.
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace corvane::packetgen
