#include "console/plain_console.h"

#include "console/console_break.h"

namespace corvane {

PlainConsole::~PlainConsole() { lines_.Finish(); }

void PlainConsole::CheckSignals() {
  EndOnPendingSignal([] { DiscardTerminalInput(); },
                     [this](std::string_view text) { lines_.Write(text); });
}

void PlainConsole::Write(std::string_view text) {
  CheckSignals();
  lines_.Write(text);
}

int PlainConsole::ReadKey() {
  CheckSignals();
  lines_.Flush();
  const int key = host_.ReadKey();
  CheckSignals();
  // A terminal in raw mode hands Ctrl-C over as a key, not as a signal.
  if (key == kCtrlCKey && host_.StandardInputIsTerminal()) {
    EndForBreak([] { DiscardTerminalInput(); },
                [this](std::string_view text) { lines_.Write(text); });
  }
  return key;
}

void PlainConsole::WriteAt(int, int, std::string_view text) {
  CheckSignals();
  // No screen cells here: a heading placed in the frame becomes a line of its own.
  lines_.WritePlaced(text);
}

void PlainConsole::RestoreMainScreen(bool) { lines_.Finish(); }

}  // namespace corvane
