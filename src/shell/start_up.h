// StartUp: the screen, the argument count, the configuration and the packet locations.
#pragma once

#include <span>
#include <string>

#include "console/program_console.h"
#include "run/runtime.h"

namespace corvane {

// Returns only when the run may go on; every failure ends the program. args[0] is the
// program name.
// inf_required: the mode reads BBS_ID.INF, so a run without one ends here.
Locations StartUp(Runtime& rt, ProgramConsole& console, std::span<const std::string> args,
                  bool inf_required = true);

}  // namespace corvane
