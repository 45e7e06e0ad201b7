#include "rep2bw/run_rep_to_blue_wave.h"

#include "support/program_end.h"

namespace corvane {

// Scaffolding until the conversion lands: refuses to run.
void RunRepToBlueWave(Runtime& rt, const Locations&) {
  rt.console.WriteLine("This run mode is not available yet.");
  EndProgram(kExitFailure);
}

}  // namespace corvane
