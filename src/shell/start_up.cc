#include "shell/start_up.h"

#include "shell/read_configuration.h"
#include "shell/resolve_locations.h"
#include "shell/show_usage.h"

namespace corvane {

Locations StartUp(Runtime& rt, ProgramConsole& console, std::span<const std::string> args) {
  console.DrawMainScreen();
  if (args.size() < 3) ShowUsage(rt.console);

  // Asked once: the configuration file and HomeDir both come from it.
  const std::string program_path = rt.host.ProgramPath();
  Locations locations;
  ReadConfiguration(rt, program_path, locations);
  ResolveLocations(rt, program_path, args[1], locations);
  return locations;
}

}  // namespace corvane
