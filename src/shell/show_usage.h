// The usage text, shown for fewer than two arguments and for an unknown mode.
#pragma once

#include <span>
#include <string_view>

#include "support/console.h"

namespace corvane {

// The seven lines of the usage text, without line ends.
std::span<const std::string_view> UsageLines();

// Writes the usage text, then ExitWithPrompt with code 1.
[[noreturn]] void ShowUsage(Console& console);

}  // namespace corvane
