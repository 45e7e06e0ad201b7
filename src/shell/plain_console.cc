#include "shell/plain_console.h"

namespace corvane {

PlainConsole::~PlainConsole() { RestoreMainScreen(false); }

void PlainConsole::EndLine() {
  line_.push_back('\n');
  host_.WriteStandardOutput(line_);
  line_.clear();
}

void PlainConsole::Write(std::string_view text) {
  for (char c : text) {
    if (pending_cr_) {
      pending_cr_ = false;
      // A bare CR (a progress line) becomes a line of its own so each one stays readable.
      EndLine();
      if (c == '\n') continue;
    }
    switch (c) {
      case '\r':
        pending_cr_ = true;
        break;
      case '\n':
        EndLine();
        break;
      case '\a':
        break;
      case '\b':
        if (!line_.empty()) line_.pop_back();
        break;
      default:
        line_.push_back(c);
    }
  }
}

int PlainConsole::ReadKey() {
  if (!line_.empty()) {
    host_.WriteStandardOutput(line_);
    line_.clear();
  }
  return host_.ReadKey();
}

void PlainConsole::WriteAt(int, int, std::string_view text) {
  // No screen cells here: a heading written into the frame becomes a line of its own.
  std::string heading(text);
  host_.WriteStandardOutput(heading + "\n");
}

void PlainConsole::RestoreMainScreen(bool) {
  if (pending_cr_) {
    pending_cr_ = false;
    EndLine();
  }
  if (!line_.empty()) EndLine();
}

}  // namespace corvane
