// Which mode argument 2 names. The selection table is the modes' names in table order, each
// after a slash ("/BW-QWK/BW-REP/REP-BW"); any piece of it selects the mode in whose stretch
// it first occurs, so QWK, W or a lone slash mean BW-QWK.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "modes/mode_table.h"

namespace corvane {

inline constexpr std::size_t kModeArgumentCapacity = 7;

// Argument 2 cut to its first 7 characters and upper-cased.
std::string ModeArgument(std::string_view argument);
// "/BW-QWK/BW-REP/REP-BW" for the real modes.
std::string SelectionTable(std::span<const Mode> modes);
// nullptr when the mode argument occurs nowhere in the table (an empty one never does).
const Mode* SelectMode(std::span<const Mode> modes, std::string_view argument);

}  // namespace corvane
