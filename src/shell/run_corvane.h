// The program as a function: module start-up, StartUp, mode selection and the conversion,
// with every end caught here so ExitHandler runs exactly once. main() and the end-to-end
// tests call it.
#pragma once

#include <span>
#include <string>

#include "host/host.h"
#include "console/program_console.h"
#include "modes/mode_table.h"

namespace corvane {

// args[0] is the program name as given; returns the exit code. The modes are Modes() but
// for tests; the console is the one MakeProgramConsole chooses for the host.
int RunCorvane(Host& host, std::span<const std::string> args, std::span<const Mode> modes);

// The same on a console the caller made (tests watch its screen calls).
int RunCorvane(Host& host, std::span<const std::string> args, std::span<const Mode> modes,
               ProgramConsole& console);

}  // namespace corvane
