// The usage text, shown for fewer than two arguments and for an unknown mode.
#pragma once

#include "support/console.h"

namespace corvane {

// Writes the usage text, then ExitWithPrompt with code 1.
[[noreturn]] void ShowUsage(Console& console);

}  // namespace corvane
