#include "host/terminal_display.h"
#include "shell/plain_console.h"
#include "shell/program_console.h"
#include "shell/screen_console.h"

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
