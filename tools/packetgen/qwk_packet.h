// A QWK mail packet (MESSAGES.DAT, CONTROL.DAT and, as boards with the extensions write
// them, HEADERS.DAT and TOREADER.EXT), written message by message so a packet of any size
// needs memory for one message only. Names and subjects past the header's 25 characters go
// whole into QWKE lines and HEADERS.DAT.
#pragma once

#include <cstdint>
#include <string>

#include "packetgen/blue_wave_packet.h"

namespace corvane::packetgen {

// The Blue Wave generator's options; size counts the bytes of MESSAGES.DAT.
struct QwkMailOptions : BlueWaveOptions {
  // Write HEADERS.DAT, TOREADER.EXT and QWKE lines; without them the packet is plain QWK,
  // whose long fields the header cuts.
  bool extended = true;
};

struct QwkMailSummary {
  int conferences = 0;
  std::uint64_t messages = 0;
  std::uint64_t personal = 0;     // to the user's login name or alias
  std::uint64_t long_fields = 0;  // messages with a name or subject past 25 characters
  std::uint64_t messages_bytes = 0;
};

QwkMailSummary WriteQwkMailPacket(const QwkMailOptions& options);

}  // namespace corvane::packetgen
