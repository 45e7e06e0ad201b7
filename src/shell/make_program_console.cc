#include "shell/plain_console.h"
#include "shell/program_console.h"

namespace corvane {

// Plain lines until the framed screen is there.
std::unique_ptr<ProgramConsole> MakeProgramConsole(Host& host) {
  return std::make_unique<PlainConsole>(host);
}

}  // namespace corvane
