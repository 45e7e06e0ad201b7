/*
 * Runs the start-up steps in a fixed order and hands back the locations they filled in.
 */
#include "shell/start_up.h"

#include "shell/read_configuration.h"
#include "shell/resolve_locations.h"
#include "shell/show_usage.h"

namespace corvane {

Locations StartUp(Runtime& rt, ProgramConsole& console, std::span<const std::string> args,
                  bool inf_required) {
  console.DrawMainScreen();
  // ShowUsage does not return, so args[1] exists further down.
  if (args.size() < 3) ShowUsage(rt.console);

  Locations locations;
  ReadConfiguration(rt, rt.host.ProgramPath(), locations);
  ResolveLocations(rt, args[1], locations, inf_required);
  return locations;
}

}  // namespace corvane
