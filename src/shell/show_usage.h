// The usage text, shown for fewer than two arguments and for an unknown mode.
#pragma once

#include <string>
#include <vector>

#include "run/console.h"

namespace corvane {

// The lines of the usage text, without line ends: the synopsis and an example per mode.
std::vector<std::string> UsageLines();

// Writes the usage text, then ExitWithPrompt with code 1.
[[noreturn]] void ShowUsage(Console& console);

}  // namespace corvane
