/*
 * Holds the usage lines once for both the help answer and the usage screen, which ends the run.
 */
#include "shell/show_usage.h"

#include <string_view>

#include "support/program_end.h"

namespace corvane {

std::span<const std::string_view> UsageLines() {
  // Static storage keeps the returned span valid after the call.
  static constexpr std::string_view kUsage[] = {
      "Usage:   CORVANE BBS_ID BW-QWK|REP-BW|BW-REP",
      "",
      "Examples:",
      "",
      "Bluewave -> QWK: CORVANE BLUEWAVE BW-QWK",
      "REP -> BW .NEW : CORVANE BLUEWAVE REP-BW",
      "BW .NEW  -> REP: CORVANE BLUEWAVE BW-REP",
  };
  return kUsage;
}

void ShowUsage(Console& console) {
  for (std::string_view line : UsageLines()) console.WriteLine(line);
  ExitWithPrompt(console, kExitFailure);
}

}  // namespace corvane
