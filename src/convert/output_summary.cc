#include "convert/output_summary.h"

#include "support/text.h"

namespace corvane {
namespace {

std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
  return NumberToText(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::string SummaryText(PacketKind kind, const OutputFigures& figures, std::uint64_t bytes) {
  const PacketForm& form = ModeForPacket(kind).packet;
  return Counted(figures.items, form.item, form.items) + " in " +
         Counted(figures.conferences, "conference", "conferences") + ", " +
         Counted(static_cast<std::int64_t>(bytes), "byte", "bytes");
}

}  // namespace corvane
