#include "console/plain_console.h"

#include "console/code_page_437.h"
#include "console/console_break.h"
#include "console/line_controls.h"

namespace corvane {

namespace {
constexpr std::size_t kCollectLimit = 16 * 1024;
}  // namespace

void PlainLines::WriteCollected() {
  if (collected_.empty()) return;
  host_.WriteStandardOutput(collected_);
  collected_.clear();
}

void PlainLines::EndLine() {
  AppendCp437AsUtf8(collected_, line_);
  collected_.push_back('\n');
  if (collected_.size() >= kCollectLimit) WriteCollected();
  line_.clear();
  line_started_ = false;
  pending_cr_ = false;
}

void PlainLines::Write(std::string_view text) {
  // Bytes other than CR, LF, BEL and BS only add to the line: take them in runs.
  while (!text.empty()) {
    std::size_t run = LineControlFreeRun(text);
    if (run > 0) {
      if (pending_cr_) {
        pending_cr_ = false;
        if (!line_.empty() || line_started_) EndLine();
      }
      line_.append(text.substr(0, run));
      text.remove_prefix(run);
      continue;
    }
    const char c = text.front();
    text.remove_prefix(1);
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
        if (!pending_cr_ && !line_.empty()) line_.pop_back();
        break;
    }
  }
}

void PlainLines::WritePlaced(std::string_view text) {
  Finish();
  line_.assign(text);
  EndLine();
}

void PlainLines::Flush() {
  if (!line_.empty()) {
    AppendCp437AsUtf8(collected_, line_);
    line_.clear();
    line_started_ = true;
  }
  WriteCollected();
}

void PlainLines::StartLine() {
  pending_cr_ = false;
  if (!line_.empty() || line_started_) EndLine();
}

void PlainLines::Finish() {
  StartLine();
  WriteCollected();
}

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
