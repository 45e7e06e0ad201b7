/*
 * Builds the summary line from finished counts, choosing the noun by number and by packet kind:
 * mail counts messages, and both reply kinds count replies.
 */
#include "convert/output_summary.h"

#include "support/text.h"

namespace corvane {
namespace {

std::string Counted(std::int64_t count, const char* one, const char* many) {
  // Exactly 1 takes the singular, so 0 gives "0 replies".
  return NumberToText(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string SummaryText(PacketKind kind, const OutputFigures& figures, std::uint64_t bytes) {
  const bool mail = kind == PacketKind::kBlueWaveMail;
  return Counted(figures.items, mail ? "message" : "reply", mail ? "messages" : "replies") + " in " +
         Counted(figures.conferences, "conference", "conferences") + ", " +
         Counted(static_cast<std::int64_t>(bytes), "byte", "bytes");
}

}  // namespace corvane
