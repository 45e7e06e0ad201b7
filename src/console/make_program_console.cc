/*
 * Chooses the console: the framed one needs standard output to be a terminal and a display that
 * opens; otherwise output is plain lines.
 */
#include "host/terminal_display.h"
#include "console/plain_console.h"
#include "console/program_console.h"
#include "console/screen_console.h"

namespace corvane {

std::unique_ptr<ProgramConsole> MakeProgramConsole(Host& host) {
  if (host.StandardOutputIsTerminal()) {
    if (auto display = OpenTerminalDisplay()) {
      return std::make_unique<ScreenConsole>(host, std::move(display));
    }
  }
  return std::make_unique<PlainConsole>(host);
}

}  // namespace corvane
