/*
 * Builds the summary from the mode table's entry for the packet kind, which supplies the leading
 * name and the singular and plural words for the items counted.
 */
#include "convert/output_summary.h"

#include "run/text.h"

namespace corvane {

std::string SummaryText(PacketKind kind, const OutputFigures& figures, std::string_view output,
                        std::uint64_t bytes) {
  const Mode& mode = ModeForPacket(kind);
  return std::string(mode.name) + ": " + CountOf(figures.items, mode.packet.item, mode.packet.items) +
         " in " + CountOf(figures.conferences, "conference", "conferences") + " -> " +
         std::string(output) + " (" + CountOf(static_cast<std::int64_t>(bytes), "byte", "bytes") + ")";
}

}  // namespace corvane
