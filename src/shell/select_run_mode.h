// Which conversion argument 2 names: any piece of the mode table selects the mode in whose
// stretch it first occurs, so QWK, W or a lone slash mean BW-QWK.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

enum class RunMode { kBlueWaveToQwk, kBlueWaveToRep, kRepToBlueWave };

inline constexpr std::string_view kModeTable = "/BW-QWK/BW-REP/REP-BW";
inline constexpr std::size_t kModeArgumentCapacity = 7;

// Argument 2 cut to its first 7 characters and upper-cased.
std::string ModeArgument(std::string_view argument);
// nullopt when the mode argument occurs nowhere in the table (an empty one never does).
std::optional<RunMode> SelectRunMode(std::string_view argument);

}  // namespace corvane
