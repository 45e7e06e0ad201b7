// The summary line of the archive form.
#pragma once

#include <cstdint>
#include <string>

#include "convert/packet_kind.h"

namespace corvane {

struct OutputFigures {
  std::int64_t items = 0;        // messages (mail) or replies
  std::int64_t conferences = 0;  // conferences that have any
};

// "320 messages in 6 conferences, 123456 bytes".
std::string SummaryText(PacketKind kind, const OutputFigures& figures, std::uint64_t bytes);

}  // namespace corvane
