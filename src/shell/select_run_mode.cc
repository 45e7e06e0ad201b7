/*
 * Matches the second command argument against one table string, and where the match begins decides
 * the conversion.
 */
#include "shell/select_run_mode.h"

#include "support/text.h"

namespace corvane {

std::string ModeArgument(std::string_view argument) {
  std::string mode(argument.substr(0, kModeArgumentCapacity));
  UpperCase(mode);
  return mode;
}

std::optional<RunMode> SelectRunMode(std::string_view argument) {
  const std::string mode = ModeArgument(argument);
  // Searching for an empty text would succeed at index 0 and select BW-QWK.
  if (mode.empty()) return std::nullopt;
  // REP is first found at index 11, position 12, and so means BW-REP; REP-BW is found at 15.
  const std::size_t found = kModeTable.find(mode);
  if (found == std::string_view::npos) return std::nullopt;
  // 1-based positions 1-7 lie in "/BW-QWK", 8-14 in "/BW-REP", 15 on in "/REP-BW".
  const std::size_t position = found + 1;
  if (position <= 7) return RunMode::kBlueWaveToQwk;
  if (position <= 14) return RunMode::kBlueWaveToRep;
  return RunMode::kRepToBlueWave;
}

}  // namespace corvane
