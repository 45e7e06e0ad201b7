// The program as a function: module start-up, StartUp, mode selection and the conversion,
// with every end caught here so ExitHandler runs exactly once. main() and the end-to-end
// tests call it.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "host/host.h"
#include "console/program_console.h"
#include "support/runtime.h"

namespace corvane {

using ConversionEntry = std::function<void(Runtime&, const Locations&)>;

struct ConversionEntries {
  ConversionEntry blue_wave_to_qwk;  // BW-QWK
  ConversionEntry blue_wave_to_rep;  // BW-REP
  ConversionEntry rep_to_blue_wave;  // REP-BW
};

// The real conversions.
ConversionEntries DefaultConversions();

// args[0] is the program name as given; returns the exit code. The console is the one
// MakeProgramConsole chooses for the host.
int RunCorvane(Host& host, std::span<const std::string> args, const ConversionEntries& entries);

// The same on a console the caller made (tests watch its screen calls).
int RunCorvane(Host& host, std::span<const std::string> args, const ConversionEntries& entries,
               ProgramConsole& console);

}  // namespace corvane
