#include "bw2qwk/bw_qwk_state.h"
#include "support/program_end.h"

namespace corvane {

void ReportFailure(Runtime& rt, std::string_view line) {
  rt.console.StartLine();  // not on the end of the last listing line
  rt.console.WriteLine(line);
  ExitWithPrompt(rt.console, kExitFailure);
}

}  // namespace corvane
