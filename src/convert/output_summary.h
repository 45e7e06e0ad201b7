// The figures of the summary line, read back from the converted files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/packet_kind.h"
#include "support/runtime.h"

namespace corvane {

struct OutputFigures {
  std::int64_t items = 0;        // messages (mail) or replies
  std::int64_t conferences = 0;  // conferences that have any
};

OutputFigures CountOutput(Runtime& rt, PacketKind kind, const std::string& directory,
                          const std::vector<std::string>& names, const std::string& bbs_id);

// "320 messages in 6 conferences, 123456 bytes".
std::string SummaryText(PacketKind kind, const OutputFigures& figures, std::uint64_t bytes);

}  // namespace corvane
