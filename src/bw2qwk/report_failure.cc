/*
 * Ends the run on a fatal error, showing one line first.
 */
#include "bw2qwk/bw_qwk_state.h"
#include "support/program_end.h"

namespace corvane {

void ReportFailure(Runtime& rt, std::string_view line) {
  EndWithLineAndPrompt(rt.console, line);
}

}  // namespace corvane
