// The console as the shell drives it: the console streams plus the main screen that
// StartUp paints and ExitHandler takes down again.
#pragma once

#include <memory>
#include <string_view>

#include "host/host.h"
#include "run/console.h"

namespace corvane {

class ProgramConsole : public Console {
 public:
  // Saves the user's screen, paints the frame and binds output to the listing window.
  virtual void DrawMainScreen() = 0;
  // Puts the user's screen back. failed: the run ends with a non-zero code.
  virtual void RestoreMainScreen(bool failed) = 0;
};

// Framed screen on a terminal of at least 80 x 25, plain lines on standard output elsewhere.
std::unique_ptr<ProgramConsole> MakeProgramConsole(Host& host);

}  // namespace corvane
