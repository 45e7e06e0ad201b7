// How a console ends the program for a signal it notices at a write or a key read.
#pragma once

#include <exception>
#include <string_view>

#include "host/signals.h"
#include "run/console.h"
#include "run/program_end.h"

namespace corvane {

inline constexpr int kCtrlCKey = 3;

// Ctrl-Break: keys typed ahead are forgotten, "^C" and a line end are written, exit 255.
template <typename DiscardInput, typename WriteText>
[[noreturn]] void EndForBreak(DiscardInput discard_input, WriteText write_text) {
  discard_input();
  write_text("^C");
  write_text(kLineEnd);
  EndProgram(kExitCtrlBreak);
}

// Ends the program when a signal arrived since the last check. Not while an end is already
// unwinding (a console write from a destructor): the signal then waits for the next check.
// Cheap when none came, as at every console write.
template <typename DiscardInput, typename WriteText>
void EndOnPendingSignal(DiscardInput discard_input, WriteText write_text) {
  if (!SignalPending() || std::uncaught_exceptions() > 0) return;
  switch (TakePendingSignal()) {
    case PendingSignal::kNone:
      return;
    case PendingSignal::kBreak:
      EndForBreak(discard_input, write_text);
    case PendingSignal::kTerminate:
      EndProgram(kExitTerminated);
    case PendingSignal::kHangUp:
      EndProgram(kExitHangUp);
  }
}

}  // namespace corvane
