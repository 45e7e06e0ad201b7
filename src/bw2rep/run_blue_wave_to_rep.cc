#include "bw2rep/run_blue_wave_to_rep.h"

#include "support/program_end.h"

namespace corvane {

// Scaffolding until the conversion lands: refuses to run.
void RunBlueWaveToRep(Runtime& rt, const Locations&) {
  rt.console.WriteLine("This run mode is not available yet.");
  EndProgram(kExitFailure);
}

}  // namespace corvane
