#include "bw2qwk/convert_blue_wave_to_qwk.h"

#include "support/program_end.h"

namespace corvane {

// Scaffolding until the conversion lands: refuses to run.
void ConvertBlueWaveToQwk(Runtime& rt, const Locations&) {
  rt.console.WriteLine("This run mode is not available yet.");
  EndProgram(kExitFailure);
}

}  // namespace corvane
