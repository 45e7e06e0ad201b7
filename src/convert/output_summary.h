// The summary line of the archive form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/packet_kind.h"

namespace corvane {

struct OutputFigures {
  std::int64_t items = 0;        // messages (mail) or replies
  std::int64_t conferences = 0;  // conferences that have any
};

// The line the classic form's summaries have too: "BW-QWK: 320 messages in 6 conferences ->
// out/MYBBS.QWK (123,456 bytes)".
std::string SummaryText(PacketKind kind, const OutputFigures& figures, std::string_view output,
                        std::uint64_t bytes);

}  // namespace corvane
